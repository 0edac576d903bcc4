// system_calls.h - the raw system calls the file layer makes, in one table.
//
// The platform files call the system only through SystemCalls; fault tests
// replace an entry to make errors that a real set-up cannot (a short
// write, EXDEV, EMFILE). Nothing outside src/platform/ and the tests
// includes this header.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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
};

/// The table in force; starts out with the real system calls.
extern SystemCallTable SystemCalls;

/// The real system calls, for a test to put back what it replaced.
extern const SystemCallTable RealSystemCalls;
