// system_calls.h - every raw system call the driver makes, in one table.
//
// The platform files call the system only through SystemCalls; fault tests
// replace an entry to make errors that a real set-up cannot (a short
// write, EXDEV, EMFILE, a failed spawn). The clock has its own seam
// (clock.h). Nothing outside src/platform/ and the tests includes this
// header.
#pragma once

#include <dirent.h>
#include <glob.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>

struct SystemCallTable {
  int (*Open)(const char* path, int flags, mode_t mode);
  ssize_t (*Read)(int fd, void* buffer, std::size_t size);
  ssize_t (*Write)(int fd, const void* data, std::size_t size);
  int (*Close)(int fd);
  int (*Unlink)(const char* path);
  int (*Stat)(const char* path, struct stat* info);
  int (*StatOpen)(int fd, struct stat* info);
  char* (*GetCwd)(char* buffer, std::size_t size);
  void* (*Allocate)(std::size_t size);
  void (*Free)(void* block);
  /// fcntl with an int argument or none (F_GETFL).
  int (*Fcntl)(int fd, int command, int argument);
  int (*Glob)(const char* pattern, int flags,
              int (*onError)(const char* path, int number), glob_t* matches);
  void (*GlobFree)(glob_t* matches);
  int (*IsATty)(int fd);
  int (*TcGetAttr)(int fd, struct termios* settings);
  char* (*GetEnv)(const char* name);
  int (*SigAction)(int signal, const struct sigaction* action,
                   struct sigaction* previous);
  int (*Spawn)(pid_t* child, const char* path,
               const posix_spawn_file_actions_t* actions,
               const posix_spawnattr_t* attributes, char* const* arguments,
               char* const* environment);
  pid_t (*WaitPid)(pid_t child, int* status, int options);
  pid_t (*GetPid)();
  DIR* (*OpenDirectory)(const char* path);
  struct dirent* (*ReadDirectory)(DIR* directory);
  int (*CloseDirectory)(DIR* directory);
  pid_t (*TcGetSid)(int fd);
  pid_t (*GetSid)(pid_t process);
};

/// The table in force; starts out with the real system calls.
extern SystemCallTable SystemCalls;

/// The real system calls, for a test to put back what it replaced.
extern const SystemCallTable kRealSystemCalls;
