// system_calls-posix.cc - the real entries of the system call table.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system_calls.h"

namespace {
// open is variadic, so its address does not fit the table's three-argument pointer; this wrapper
// fixes the signature. The mode counts only when the flags can create a file, so callers that open
// an existing one pass 0.
int OpenCall(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int StatCall(const char* path, struct stat* info) { return ::stat(path, info); }
int StatOpenCall(int fd, struct stat* info) { return ::fstat(fd, info); }
// The argument is passed on every call; commands that take none, such as F_GETFD, ignore it.
// Commands that need a pointer, such as the record locks, do not fit through an int.
int FcntlCall(int fd, int command, int argument) {
  return ::fcntl(fd, command, argument);
}
// A null action changes nothing and only reports the handling in force through previous.
int SigActionCall(int signal, const struct sigaction* action,
                  struct sigaction* previous) {
  return ::sigaction(signal, action, previous);
}
// A relative path starts at directory; an absolute one ignores it.
int OpenAtCall(int directory, const char* path, int flags, mode_t mode) {
  return ::openat(directory, path, flags, mode);
}
int IoctlCall(int fd, unsigned long request, void* argument) {
  return ::ioctl(fd, request, argument);
}
int StatAtCall(int directory, const char* path, struct stat* info, int flags) {
  return ::fstatat(directory, path, info, flags);
}
// Suits only options that need one argument, since no further ones are passed.
int PrctlCall(int option, unsigned long argument) {
  return ::prctl(option, argument);
}
// Success means only that writing has started: data may still be in flight and metadata is not
// covered, so durability still needs fsync. A bytes value of 0 reaches from offset to the end of
// the file.
int StartWritebackCall(int fd, off_t offset, off_t bytes) {
  return ::sync_file_range(fd, offset, bytes, SYNC_FILE_RANGE_WRITE);
}
}  // namespace

// clang-format off
const SystemCallTable kRealSystemCalls = {
    OpenCall,    ::read,        ::write,       ::close,     ::unlink,
    StatCall,    StatOpenCall,  ::getcwd,      std::malloc, std::free,
    FcntlCall,   ::glob,        ::globfree,    ::isatty,    ::tcgetattr,
    std::getenv, SigActionCall, ::posix_spawn, ::waitpid,   ::getpid,
    ::opendir,   ::readdir,     ::closedir,    ::tcgetsid,  ::getsid,
    // the engine's
    OpenAtCall,  ::pread,       ::fsync,       ::rename,    ::poll,
    IoctlCall,   ::tcsetattr,   ::socket,      ::connect,   ::nanosleep,
    ::clock_gettime, StatAtCall, ::statx,      ::mkdirat,   ::unlinkat,
    ::linkat,    ::renameat2,   ::flock,       ::fchmod,    ::umask,
    ::fdopendir, ::geteuid,     ::getppid,     ::kill,      PrctlCall,
    ::signal,    ::tcflush,     ::fstatvfs,
    // the relay's
    ::bind,      ::listen,      ::accept,      ::symlink,
    // the driver's drive roots
    ::realpath,
    // the engine's staged uploads
    StartWritebackCall,
};
// clang-format on

SystemCallTable SystemCalls = kRealSystemCalls;
