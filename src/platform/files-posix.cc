// files-posix.cc - the file services on POSIX.
//
// Every system call goes through the SystemCalls table. The one errno
// table below turns the system's errors into the program's reasons.
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "platform/system_calls.h"

static_assert(kPathCapacity >= PATH_MAX, "every path the system names fits");

namespace {

// True when the directory part of `name` (everything before its last "/")
// names no directory, so a missing file is really a missing path.
bool DirectoryMissing(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr || slash == name) return false;
  // A directory part too long for any path cannot name a directory.
  const std::size_t length = std::size_t(slash - name);
  if (length >= kPathCapacity) return true;
  char directory[kPathCapacity];
  std::memcpy(directory, name, length);
  directory[length] = '\0';
  struct stat info;
  return SystemCalls.Stat(directory, &info) != 0 || !S_ISDIR(info.st_mode);
}

SystemError FromErrno(int number, const char* name) {
  switch (number) {
    case ENOENT:
      return {name != nullptr && DirectoryMissing(name)
                  ? FileFault::PathNotFound
                  : FileFault::FileNotFound,
              number};
    case ENOTDIR:
      return {FileFault::PathNotFound, number};
    case EMFILE:
    case ENFILE:
      return {FileFault::TooManyOpenFiles, number};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return {FileFault::AccessDenied, number};
    case EBADF:
      return {FileFault::InvalidHandle, number};
    case EXDEV:
      return {FileFault::DifferentDevice, number};
    case ENOSPC:
    case EDQUOT:
      return {FileFault::DiskFull, number};
    default:
      return {FileFault::Other, number};
  }
}

int Flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::ReadWrite:
      return O_RDWR;
    case OpenMode::ReadOnly:
      return O_RDONLY;
    case OpenMode::Create:
      // A work file is the program's own: a symlink in its place (put
      // there to make it write elsewhere) is not followed.
      return O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
    case OpenMode::Append:
      return O_RDWR | O_APPEND;
  }
  return O_RDONLY;
}

}  // namespace

bool OpenFile(const char* name, OpenMode mode, FileHandle& handle,
              SystemError& error) {
  int fd = SystemCalls.Open(name, Flags(mode) | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0 && errno == ELOOP && mode == OpenMode::Create) {
    // The symlink is erased and the file made in its place.
    if (SystemCalls.Unlink(name) == 0) {
      fd = SystemCalls.Open(name, Flags(mode) | O_CLOEXEC | O_NOCTTY, 0666);
    } else {
      errno = ELOOP;
    }
  }
  if (fd < 0) {
    error = FromErrno(errno, name);
    return false;
  }
  // A directory opens for reading but is no file: refuse it here, where
  // the failure names it, not at the first read or write.
  struct stat info;
  if (SystemCalls.StatOpen(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    SystemCalls.Close(fd);
    error = FromErrno(EISDIR, name);
    return false;
  }
  handle = fd;
  return true;
}

bool CloseFile(FileHandle handle, SystemError& error) {
  if (SystemCalls.Close(handle) != 0) {
    error = FromErrno(errno, nullptr);
    return false;
  }
  return true;
}

bool ReadFile(FileHandle handle, char* buffer, std::size_t size,
              std::size_t& got, SystemError& error) {
  for (;;) {
    const ssize_t n = SystemCalls.Read(handle, buffer, size);
    if (n >= 0) {
      got = std::size_t(n);
      return true;
    }
    if (errno != EINTR) break;
  }
  error = FromErrno(errno, nullptr);
  return false;
}

bool WriteFile(FileHandle handle, const char* data, std::size_t size,
               SystemError& error) {
  ssize_t n;
  do {
    n = SystemCalls.Write(handle, data, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error = FromErrno(errno, nullptr);
    // A file that could only be opened for reading refuses the write
    // itself: that is a denied access, not a bad handle.
    const int flags = SystemCalls.Fcntl(handle, F_GETFL, 0);
    if (error.Number == EBADF && flags >= 0 &&
        (flags & O_ACCMODE) == O_RDONLY) {
      error.Fault = FileFault::AccessDenied;
    }
    return false;
  }
  if (std::size_t(n) < size) {
    error = {FileFault::DiskFull, 0};
    return false;
  }
  return true;
}

bool RemoveFile(const char* name, SystemError& error) {
  if (SystemCalls.Unlink(name) != 0) {
    error = FromErrno(errno, name);
    return false;
  }
  return true;
}

bool FindFile(const char* pattern, bool& found, SystemError& error) {
  found = false;
  // A name with nothing for glob to expand is one stat: the common case,
  // the driver's own work files. A missing file costs a second stat, of
  // its directory, to tell a missing path.
  if (std::strpbrk(pattern, "*?[\\") == nullptr) {
    struct stat info;
    if (SystemCalls.Stat(pattern, &info) == 0) {
      found = S_ISREG(info.st_mode);
      return true;
    }
    if (errno == ENOTDIR || (errno == ENOENT && DirectoryMissing(pattern))) {
      error = {FileFault::PathNotFound, ENOENT};
      return false;
    }
    return true;
  }
  // A wildcard in the directory part is left to glob to resolve.
  const char* slash = std::strrchr(pattern, '/');
  const bool plainDirectory =
      slash == nullptr ||
      std::string_view(pattern, std::size_t(slash - pattern))
              .find_first_of("*?[") == std::string_view::npos;
  if (plainDirectory && DirectoryMissing(pattern)) {
    error = {FileFault::PathNotFound, ENOENT};
    return false;
  }
  glob_t matches;
  const int result = SystemCalls.Glob(pattern, GLOB_NOSORT, nullptr, &matches);
  if (result == 0) {
    for (std::size_t i = 0; i < matches.gl_pathc && !found; ++i) {
      struct stat info;
      found = SystemCalls.Stat(matches.gl_pathv[i], &info) == 0 &&
              S_ISREG(info.st_mode);
    }
  }
  SystemCalls.GlobFree(&matches);
  if (result == GLOB_NOSPACE) {
    error = {FileFault::Other, ENOMEM};
    return false;
  }
  return true;
}

bool GetCurrentDirectory(char* buffer, std::size_t size, SystemError& error) {
  if (SystemCalls.GetCwd(buffer, size) == nullptr) {
    error = FromErrno(errno, nullptr);
    return false;
  }
  return true;
}

bool ResolvePath(const char* path, char* buffer, std::size_t size,
                 SystemError& error) {
  char resolved[PATH_MAX];
  if (SystemCalls.RealPath(path, resolved) == nullptr) {
    error = FromErrno(errno, path);
    return false;
  }
  const std::size_t length = std::strlen(resolved);
  if (length >= size) {
    error = {FileFault::Other, ENAMETOOLONG};
    return false;
  }
  std::memcpy(buffer, resolved, length + 1);
  return true;
}
