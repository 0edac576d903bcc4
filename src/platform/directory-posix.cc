// directory-posix.cc - reading a directory on POSIX, through the system
// call table.
#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "platform/directory.h"
#include "platform/system_calls.h"

namespace {

bool IsDotOrDotDot(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

FileFault FaultOf(int number) {
  switch (number) {
    // Here the path is itself the directory, so a missing one is a missing path, never a missing
    // file.
    case ENOENT:
    case ENOTDIR:
      return FileFault::PathNotFound;
    case EACCES:
    case EPERM:
      return FileFault::AccessDenied;
    case EMFILE:
    case ENFILE:
      return FileFault::TooManyOpenFiles;
    default:
      return FileFault::Other;
  }
}

}  // namespace

bool ListDirectory(const char* path, DirectoryVisitor visit, void* context,
                   SystemError& error) {
  DIR* directory = SystemCalls.OpenDirectory(path);
  if (directory == nullptr) {
    error = {FaultOf(errno), errno};
    return false;
  }
  for (;;) {
    // readdir tells its end from its failure only by errno.
    errno = 0;
    const struct dirent* entry = SystemCalls.ReadDirectory(directory);
    if (entry == nullptr) break;
    // The name belongs to the directory stream and may be overwritten by the next read, so a
    // visitor must copy what it keeps.
    if (!IsDotOrDotDot(entry->d_name)) visit(entry->d_name, context);
  }
  // Saved before the close, which may change errno.
  const int readError = errno;
  SystemCalls.CloseDirectory(directory);
  // Names read before the failure have already gone to visit, so false can follow a partial
  // listing.
  if (readError != 0) {
    error = {FaultOf(readError), readError};
    return false;
  }
  return true;
}
