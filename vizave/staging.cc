// staging.cc - the staging directory: sweep, create, list, move out,
// remove, all through descriptors.
//
// Uniqueness comes from linkat(2), which fails with EEXIST rather than
// replace; where the file system has no hard links, renameat2 with
// RENAME_NOREPLACE does the same. The directory is on the upload
// directory's file system, so both are plain renames of the inode.
#include "staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "engine_limits.h"
#include "names.h"

namespace vizave {
namespace {

constexpr char kStagingPrefix[] = ".vizave-";
constexpr int kRemoveDepthLimit = 16;
constexpr int kMakeTries = 100;

int OpenDirectoryAt(int dir, const char* name) {
  return openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in a directory, "." and ".." left out.
std::vector<std::string> Entries(int dir) {
  std::vector<std::string> names;
  int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* stream = fdopendir(fd);
  if (stream == nullptr) {
    close(fd);
    return names;
  }
  while (struct dirent* entry = readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") != 0 &&
        std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  closedir(stream);
  return names;
}

// Removes everything inside the directory `dir`, never following a link.
void EmptyDirectory(int dir, int depth) {
  for (const std::string& name : Entries(dir)) {
    if (unlinkat(dir, name.c_str(), 0) == 0 || depth >= kRemoveDepthLimit)
      continue;
    int sub = OpenDirectoryAt(dir, name.c_str());
    if (sub < 0) continue;
    EmptyDirectory(sub, depth + 1);
    close(sub);
    unlinkat(dir, name.c_str(), AT_REMOVEDIR);
  }
}

// Removes the (emptied) directory open as `fd` from `parent`, only when
// `name` still names that very directory.
void RemoveNamedDirectory(int parent, const std::string& name, int fd) {
  struct stat held, named;
  if (fstat(fd, &held) == 0 &&
      fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Removes the staging directories in the upload directory that no living
// engine holds locked: ours (same owner), real directories, not links.
void Sweep(int upload) {
  for (const std::string& name : Entries(upload)) {
    if (name.compare(0, sizeof kStagingPrefix - 1, kStagingPrefix) != 0)
      continue;
    int fd = OpenDirectoryAt(upload, name.c_str());
    if (fd < 0) continue;
    struct stat info;
    if (fstat(fd, &info) == 0 && info.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      EmptyDirectory(fd, 0);
      RemoveNamedDirectory(upload, name, fd);
    }
    close(fd);
  }
}

std::string RandomName() {
  static const char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string name = kStagingPrefix;
  for (int i = 0; i < 6; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return name;
}

// Opens and locks the directory just made as `name`; -1 when it is gone
// or is not ours any more (swept by another engine, or swapped).
int TakeMadeDirectory(int upload, const std::string& name) {
  int fd = OpenDirectoryAt(upload, name.c_str());
  if (fd < 0) return -1;
  struct stat info;
  // The lock waits for a sweeping engine; a swept directory has no links.
  if (flock(fd, LOCK_EX) != 0 || fstat(fd, &info) != 0 ||
      info.st_uid != geteuid() || info.st_nlink == 0 || fchmod(fd, 0700) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Places the staged `name` as `target` without replacing anything: 0, or
// an errno.
int PlaceNoReplace(const Staging& staging, const std::string& name,
                   const std::string& target) {
  if (linkat(staging.Fd, name.c_str(), staging.UploadFd, target.c_str(), 0) ==
      0) {
    unlinkat(staging.Fd, name.c_str(), 0);
    return 0;
  }
  int error = errno;
  if (error == EEXIST) return EEXIST;
  if (renameat2(staging.Fd, name.c_str(), staging.UploadFd, target.c_str(),
                RENAME_NOREPLACE) == 0)
    return 0;
  return errno;
}

// rz applies the sender's mode bits; an upload is data, never a program.
bool MakeData(const Staging& staging, const std::string& name,
              const std::string& shown, std::string& error) {
  int fd = openat(staging.Fd, name.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      fchmod(fd, 0644) != 0) {
    error = "cannot store upload " + shown + ": " +
            (fd < 0 ? strerror(errno) : "not a regular file");
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  return true;
}

bool TakenForDos(const std::vector<std::string>& names,
                 const std::string& candidate) {
  for (const std::string& name : names) {
    if (SameDosName(name, candidate)) return true;
  }
  return false;
}

}  // namespace

bool MakeStaging(const std::string& uploadDir, Staging& staging,
                 std::string& error) {
  staging.UploadFd =
      open(uploadDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (staging.UploadFd < 0) {
    error = "cannot open the upload directory " + uploadDir + ": " +
            strerror(errno);
    return false;
  }
  Sweep(staging.UploadFd);
  for (int tries = 0; tries < kMakeTries; ++tries) {
    const std::string name = RandomName();
    if (mkdirat(staging.UploadFd, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      error = "cannot make a staging directory in " + uploadDir + ": " +
              strerror(errno);
      break;
    }
    staging.Fd = TakeMadeDirectory(staging.UploadFd, name);
    if (staging.Fd >= 0) {
      staging.Name = name;
      return true;
    }
  }
  if (error.empty())
    error = "cannot make a staging directory in " + uploadDir +
            ": it was taken away each time";
  close(staging.UploadFd);
  staging.UploadFd = -1;
  return false;
}

std::vector<StagedFile> ListStaged(const Staging& staging) {
  std::vector<StagedFile> files;
  for (const std::string& name : Entries(staging.Fd)) {
    struct stat info;
    if (fstatat(staging.Fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
      continue;
    files.push_back({name, static_cast<std::uint64_t>(info.st_size)});
  }
  return files;
}

bool StoreUpload(const Staging& staging, const std::string& name,
                 const std::string& uploadDir, const std::string& clean,
                 std::string& stored, std::string& error) {
  if (!MakeData(staging, name, clean, error)) return false;
  // The full path, with a suffix of up to ".999", stays readable whole.
  const std::size_t used = JoinPath(uploadDir, "").size() + 4;
  const std::string fitted = FitUploadName(
      clean, used < kLoggedPathMaxBytes ? kLoggedPathMaxBytes - used : 1);
  for (int suffix = 0; suffix <= kUniqueSuffixLimit; ++suffix) {
    std::string candidate =
        suffix == 0 ? fitted : fitted + "." + std::to_string(suffix);
    int result = PlaceNoReplace(staging, name, candidate);
    if (result == 0) {
      stored = JoinPath(uploadDir, candidate);
      return true;
    }
    if (result != EEXIST) {
      error = "cannot store upload as " + JoinPath(uploadDir, candidate) +
              ": " + strerror(result);
      return false;
    }
  }
  error = "no free name for upload " + clean + " in " + uploadDir;
  return false;
}

bool StoreDosUpload(const Staging& staging, const std::string& name,
                    const std::string& uploadDir, const DosName& dos,
                    std::string& stored, std::string& error) {
  if (!MakeData(staging, name, DosNameText(dos, 0), error)) return false;
  std::vector<std::string> names = Entries(staging.UploadFd);
  for (int suffix = 0; suffix <= kUniqueSuffixLimit; ++suffix) {
    const std::string candidate = DosNameText(dos, suffix);
    if (TakenForDos(names, candidate)) continue;
    std::string target = JoinPath(uploadDir, candidate);
    if (target.size() > kLoggedPathMaxBytes) {
      error = "upload directory too long for the DOS name " + target;
      return false;
    }
    int result = PlaceNoReplace(staging, name, candidate);
    if (result == 0) {
      stored = target;
      return true;
    }
    if (result != EEXIST) {
      error = "cannot store upload as " + target + ": " + strerror(result);
      return false;
    }
    // Someone made a file of a name DOS sees as this one meanwhile: look
    // again, so a new name in other letter case is not taken either.
    names = Entries(staging.UploadFd);
  }
  error =
      "no free DOS name for upload " + DosNameText(dos, 0) + " in " + uploadDir;
  return false;
}

void RemoveStaging(Staging& staging) {
  if (staging.Fd >= 0) {
    EmptyDirectory(staging.Fd, 0);
    RemoveNamedDirectory(staging.UploadFd, staging.Name, staging.Fd);
    close(staging.Fd);
  }
  if (staging.UploadFd >= 0) close(staging.UploadFd);
  staging.Fd = staging.UploadFd = -1;
}

}  // namespace vizave
