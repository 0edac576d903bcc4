// stored_uploads.cc - the note of stored uploads and their withdrawal.
//
// The note lives as long as the process: one engine run is one session.
// A withdrawal reopens the upload directory by its name and checks that it
// is the directory stored into before it looks for the file in it; the
// file is then checked and removed relative to that descriptor. Between
// the check and the unlinkat another user able to rename in the directory
// could put another file under the name; such a user could remove that
// file himself, and unlinkat removes one name, never a file's other links.
#include "stored_uploads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "names.h"

namespace vizave {
namespace {

std::vector<StoredUpload> Stored;

// Why the noted upload cannot be removed, or empty when it was.
std::string Withdraw(const StoredUpload& upload) {
  if (upload.DirectoryInode == 0) return "the upload directory was not known";
  int fd = open(upload.Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return strerror(errno);
  struct stat directory, file;
  std::string why;
  if (fstat(fd, &directory) != 0) {
    why = strerror(errno);
  } else if (directory.st_dev != upload.DirectoryDevice ||
             directory.st_ino != upload.DirectoryInode) {
    why = "the upload directory is another one now";
  } else if (fstatat(fd, upload.Name.c_str(), &file, AT_SYMLINK_NOFOLLOW) !=
             0) {
    why = strerror(errno);
  } else if (file.st_dev != upload.Device || file.st_ino != upload.Inode) {
    why = "the name is another file's now";
  } else if (unlinkat(fd, upload.Name.c_str(), 0) != 0) {
    why = strerror(errno);
  }
  close(fd);
  return why;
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
  if (fstat(directoryFd, &info) == 0) {
    upload.DirectoryDevice = info.st_dev;
    upload.DirectoryInode = info.st_ino;
  }
  Stored.push_back(upload);
}

const std::vector<StoredUpload>& StoredUploads() { return Stored; }

void WithdrawStoredUploads(std::vector<std::string>& messages) {
  for (const StoredUpload& upload : Stored) {
    const std::string path = JoinPath(upload.Directory, upload.Name);
    const std::string why = Withdraw(upload);
    messages.push_back(
        why.empty()
            ? "upload withdrawn, as it could not be logged: " + path
            : "cannot withdraw the unlogged upload " + path + ": " + why);
  }
  Stored.clear();
}

}  // namespace vizave
