// stored_uploads.cc - the note of stored uploads and their withdrawal.
//
// The note lives as long as the process: one engine run is one session.
// It is a file of the engine's own, made in the private staging directory
// and unlinked at once, so it has no name anyone can reach and goes when
// the process does; memory holds only its descriptor and a count, however
// many files a batch stores. Each entry: the upload directory's path and
// identity, the upload's name and identity.
//
// A withdrawal reopens the upload directory by its name and checks that it
// is the directory stored into before it looks for the file in it; the
// file is then checked and removed relative to that descriptor. Between
// the check and the unlinkat another user able to rename in the directory
// could put another file under the name; such a user could remove that
// file himself, and unlinkat removes one name, never a file's other links.
#include "store/stored_uploads.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "store/names.h"
#include "system.h"

namespace vizave {
namespace {

constexpr char kNoteName[] = ".vizave-note";

int NoteFd = -1;
std::uint64_t NoteBytes = 0;  // of whole entries
std::size_t Noted = 0;
bool Torn = false;  // an entry was cut: nothing more can be noted

// The fixed part of an entry, then the directory's path and the name.
struct EntryHead {
  std::uint64_t DirectoryDevice;
  std::uint64_t DirectoryInode;
  std::uint64_t Device;
  std::uint64_t Inode;
  std::uint32_t DirectoryBytes;
  std::uint32_t NameBytes;
};

bool WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        SystemCalls.Write(NoteFd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(std::uint64_t at, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = SystemCalls.ReadAt(NoteFd, bytes + done, size - done,
                                         static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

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

void Forget() {
  if (NoteFd >= 0) SystemCalls.Close(NoteFd);
  NoteFd = -1;
  NoteBytes = 0;
  Noted = 0;
  Torn = false;
}

}  // namespace

bool NoteStoredUpload(int privateFd, int directoryFd,
                      const std::string& directory, const std::string& name,
                      dev_t device, ino_t inode, std::string& error) {
  if (NoteFd < 0) {
    // O_EXCL in a directory nobody else can write: the name is ours.
    SystemCalls.UnlinkAt(privateFd, kNoteName, 0);
    NoteFd = SystemCalls.OpenAt(
        privateFd, kNoteName,
        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (NoteFd < 0) {
      error = std::string("cannot note the upload: ") + strerror(errno);
      return false;
    }
    SystemCalls.UnlinkAt(privateFd, kNoteName, 0);
  }
  EntryHead head{};
  struct stat info;
  if (SystemCalls.StatOpen(directoryFd, &info) == 0) {
    head.DirectoryDevice = info.st_dev;
    head.DirectoryInode = info.st_ino;
  }
  head.Device = device;
  head.Inode = inode;
  head.DirectoryBytes = static_cast<std::uint32_t>(directory.size());
  head.NameBytes = static_cast<std::uint32_t>(name.size());
  std::string entry(reinterpret_cast<const char*>(&head), sizeof head);
  entry += directory;
  entry += name;
  if (Torn || !WriteAll(entry)) {
    error = std::string("cannot note the upload: ") +
            (Torn ? "an earlier note failed" : strerror(errno));
    // Entries after a cut one could not be read: no more are written.
    Torn = true;
    return false;
  }
  NoteBytes += entry.size();
  ++Noted;
  return true;
}

std::size_t StoredUploadCount() { return Noted; }

void WithdrawStoredUploads(
    const std::string& reason,
    const std::function<void(const std::string&)>& tell) {
  std::uint64_t at = 0;
  while (NoteFd >= 0 && at < NoteBytes) {
    EntryHead head{};
    if (!ReadAll(at, &head, sizeof head)) break;
    StoredUpload upload;
    upload.Directory.resize(head.DirectoryBytes);
    upload.Name.resize(head.NameBytes);
    if (!ReadAll(at + sizeof head, upload.Directory.data(),
                 head.DirectoryBytes) ||
        !ReadAll(at + sizeof head + head.DirectoryBytes, upload.Name.data(),
                 head.NameBytes))
      break;
    at += sizeof head + head.DirectoryBytes + head.NameBytes;
    upload.DirectoryDevice = static_cast<dev_t>(head.DirectoryDevice);
    upload.DirectoryInode = static_cast<ino_t>(head.DirectoryInode);
    upload.Device = static_cast<dev_t>(head.Device);
    upload.Inode = static_cast<ino_t>(head.Inode);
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
    tell(message);
  }
  Forget();
}

}  // namespace vizave
