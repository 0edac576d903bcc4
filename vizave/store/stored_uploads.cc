// stored_uploads.cc - the note of stored uploads and their withdrawal.
//
// The note lives as long as the process: one engine run is one session.
// A withdrawal reopens the upload directory by its name and checks that it
// is the directory stored into before it looks for the file in it; the
// file is then checked and removed relative to that descriptor. Between
// the check and the unlinkat another user able to rename in the directory
// could put another file under the name; such a user could remove that
// file himself, and unlinkat removes one name, never a file's other links.
#include "store/stored_uploads.h"

#include <cerrno>
#include <cstring>

#include "store/names.h"
#include "system.h"

namespace vizave {
namespace {

std::vector<StoredUpload> Stored;

// The file named `name` in the directory open as `fd`, when it is the
// file of `device` and `inode`: removed. 0, or why not as an errno (-1:
// the name leads to another file now).
int RemoveIfSame(int fd, const std::string& name, dev_t device, ino_t inode) {
  struct stat file;
  if (SystemCalls.StatAt(fd, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0)
    return errno;
  if (file.st_dev != device || file.st_ino != inode) return -1;
  return SystemCalls.UnlinkAt(fd, name.c_str(), 0) == 0 ? 0 : errno;
}

// Why the noted upload cannot be removed, or empty when it was.
std::string Withdraw(const StoredUpload& upload) {
  if (upload.DirectoryInode == 0) return "the upload directory was not known";
  int fd = SystemCalls.Open(upload.Directory.c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return strerror(errno);
  struct stat directory;
  int result = -2;  // the directory is another one now
  if (SystemCalls.StatOpen(fd, &directory) != 0) {
    result = errno;
  } else if (directory.st_dev == upload.DirectoryDevice &&
             directory.st_ino == upload.DirectoryInode) {
    result = RemoveIfSame(fd, upload.Name, upload.Device, upload.Inode);
  }
  SystemCalls.Close(fd);
  if (result == -2) return "the upload directory is another one now";
  if (result == -1) return "the name is another file's now";
  return result == 0 ? "" : strerror(result);
}

}  // namespace

void NoteStoredUpload(int directoryFd, const std::string& directory,
                      const std::string& name, dev_t device, ino_t inode) {
  StoredUpload upload;
  upload.Directory = directory;
  upload.Name = name;
  upload.Device = device;
  upload.Inode = inode;
  struct stat info;
  if (SystemCalls.StatOpen(directoryFd, &info) == 0) {
    upload.DirectoryDevice = info.st_dev;
    upload.DirectoryInode = info.st_ino;
  }
  Stored.push_back(upload);
}

const std::vector<StoredUpload>& StoredUploads() { return Stored; }

void WithdrawStoredUploads(const std::string& reason,
                           std::vector<std::string>& messages) {
  for (const StoredUpload& upload : Stored) {
    const std::string path = JoinPath(upload.Directory, upload.Name);
    const std::string why = Withdraw(upload);
    std::string message;
    if (why.empty()) {
      message = "upload withdrawn, as ";
      message += reason;
      message += ": ";
      message += path;
    } else {
      message = "cannot withdraw the upload ";
      message += path;
      message += " (";
      message += reason;
      message += "): ";
      message += why;
    }
    messages.push_back(message);
  }
  Stored.clear();
}

}  // namespace vizave
