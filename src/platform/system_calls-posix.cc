// system_calls-posix.cc - the real entries of the system call table.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system_calls.h"

namespace {
int OpenCall(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int StatCall(const char* path, struct stat* info) { return ::stat(path, info); }
int StatOpenCall(int fd, struct stat* info) { return ::fstat(fd, info); }
}  // namespace

const SystemCallTable RealSystemCalls = {
    OpenCall, ::read,       ::write,  ::close,     ::unlink,
    StatCall, StatOpenCall, ::getcwd, std::malloc,
};

SystemCallTable SystemCalls = RealSystemCalls;
