// system_calls.h - every raw system call the driver and its engine make,
// in one table.
//
// The driver's platform files call the system only through SystemCalls;
// fault tests replace an entry to make errors that a real set-up cannot (a
// short write, EXDEV, EMFILE, a failed spawn, EIO on the line, ENOSPC while
// storing). The driver's clock has its own seam (clock.h). The engine
// (vizave/) reaches this header only through its own door, vizave/system.h;
// nothing else outside src/platform/ and the tests includes it. The table
// is plain data: its real entries are in place before any code runs.
#pragma once

#include <dirent.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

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
  // The engine's calls, after the driver's.
  int (*OpenAt)(int directory, const char* path, int flags, mode_t mode);
  /// pread: a read at `offset`, the file's position left as it is.
  ssize_t (*ReadAt)(int fd, void* buffer, std::size_t size, off_t offset);
  /// fsync.
  int (*Sync)(int fd);
  int (*Rename)(const char* from, const char* to);
  int (*Poll)(struct pollfd* fds, nfds_t count, int timeoutMillis);
  /// ioctl with a pointer argument.
  int (*Ioctl)(int fd, unsigned long request, void* argument);
  int (*TcSetAttr)(int fd, int when, const struct termios* settings);
  int (*Socket)(int domain, int type, int protocol);
  int (*Connect)(int fd, const struct sockaddr* address, socklen_t size);
  /// nanosleep.
  int (*Sleep)(const struct timespec* pause, struct timespec* left);
  int (*ClockGetTime)(clockid_t clock, struct timespec* now);
  /// fstatat.
  int (*StatAt)(int directory, const char* path, struct stat* info, int flags);
  int (*StatX)(int directory, const char* path, int flags, unsigned mask,
               struct statx* info);
  int (*MakeDirectoryAt)(int directory, const char* path, mode_t mode);
  int (*UnlinkAt)(int directory, const char* path, int flags);
  int (*LinkAt)(int fromDirectory, const char* from, int toDirectory,
                const char* to, int flags);
  /// renameat2.
  int (*RenameAt)(int fromDirectory, const char* from, int toDirectory,
                  const char* to, unsigned flags);
  int (*Flock)(int fd, int operation);
  /// fchmod.
  int (*ChangeModeOpen)(int fd, mode_t mode);
  mode_t (*UMask)(mode_t mask);
  /// fdopendir.
  DIR* (*OpenDirectoryOf)(int fd);
  uid_t (*GetEUid)();
  pid_t (*GetPPid)();
  int (*Kill)(pid_t process, int signal);
  /// prctl with one argument.
  int (*Prctl)(int option, unsigned long argument);
  /// signal.
  void (*(*Signal)(int signal, void (*handler)(int)))(int);
  /// tcflush: drops what a terminal holds unsent (or unread).
  int (*TcFlush)(int fd, int queue);
  /// fstatvfs: the free room of the file system a descriptor is on.
  int (*StatFsOpen)(int fd, struct statvfs* info);
  // The relay's (relay/): its listening socket and the emulator's link.
  int (*Bind)(int fd, const struct sockaddr* address, socklen_t size);
  int (*Listen)(int fd, int backlog);
  int (*Accept)(int fd, struct sockaddr* address, socklen_t* size);
  int (*Symlink)(const char* target, const char* link);
  /// realpath into a buffer of PATH_MAX bytes (the driver's drive roots).
  char* (*RealPath)(const char* path, char* resolved);
  /// sync_file_range(SYNC_FILE_RANGE_WRITE): starts writing a range of a
  /// file's data to its disk, not waiting for it (the engine's staged
  /// uploads, so that the fsync at a file's end has little left to do).
  int (*StartWriteback)(int fd, off_t offset, off_t bytes);
};

/// The table in force; starts out with the real system calls.
extern SystemCallTable SystemCalls;

/// The real system calls, for a test to put back what it replaced.
extern const SystemCallTable kRealSystemCalls;
