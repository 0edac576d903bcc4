// system_calls-posix.cc - the real entries of the system call table.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system_calls.h"

namespace {
int OpenCall(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int StatCall(const char* path, struct stat* info) { return ::stat(path, info); }
int StatOpenCall(int fd, struct stat* info) { return ::fstat(fd, info); }
int FcntlCall(int fd, int command, int argument) {
  return ::fcntl(fd, command, argument);
}
int SigActionCall(int signal, const struct sigaction* action,
                  struct sigaction* previous) {
  return ::sigaction(signal, action, previous);
}
}  // namespace

const SystemCallTable kRealSystemCalls = {
    OpenCall,    ::read,        ::write,       ::close,     ::unlink,
    StatCall,    StatOpenCall,  ::getcwd,      std::malloc, std::free,
    FcntlCall,   ::glob,        ::globfree,    ::isatty,    ::tcgetattr,
    std::getenv, SigActionCall, ::posix_spawn, ::waitpid,   ::getpid,
    ::opendir,   ::readdir,     ::closedir,    ::tcgetsid,  ::getsid,
};

SystemCallTable SystemCalls = kRealSystemCalls;
