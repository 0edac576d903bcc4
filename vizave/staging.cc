// staging.cc - the staging directory: create, list, move out, remove.
//
// Uniqueness comes from link(2), which fails with EEXIST rather than
// replace; where the file system has no hard links, renameat2 with
// RENAME_NOREPLACE does the same. The directory is on the upload
// directory's file system, so both are plain renames of the inode.
#include "staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine_limits.h"
#include "names.h"

namespace vizave {
namespace {

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP)
    rmdir(path);
  else
    unlink(path);
  return 0;
}

// Places staged at target without replacing anything: 0, or an errno.
int PlaceNoReplace(const std::string& staged, const std::string& target) {
  if (link(staged.c_str(), target.c_str()) == 0) {
    unlink(staged.c_str());
    return 0;
  }
  int error = errno;
  if (error == EEXIST) return EEXIST;
  if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(),
                RENAME_NOREPLACE) == 0)
    return 0;
  return errno;
}

// The names in `dir`, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return names;
  while (struct dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

bool TakenForDos(const std::vector<std::string>& names,
                 const std::string& candidate) {
  for (const std::string& name : names) {
    if (SameDosName(name, candidate)) return true;
  }
  return false;
}

}  // namespace

bool MakeStaging(const std::string& uploadDir, std::string& staging,
                 std::string& error) {
  std::string pattern = JoinPath(uploadDir, ".vizave-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a staging directory in " + uploadDir + ": " +
            strerror(errno);
    return false;
  }
  staging = pattern;
  return true;
}

std::vector<StagedFile> ListStaged(const std::string& staging) {
  std::vector<StagedFile> files;
  DIR* dir = opendir(staging.c_str());
  if (dir == nullptr) return files;
  while (struct dirent* entry = readdir(dir)) {
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
      continue;
    files.push_back({entry->d_name, static_cast<std::uint64_t>(info.st_size)});
  }
  closedir(dir);
  return files;
}

bool StoreUpload(const std::string& staging, const std::string& name,
                 const std::string& uploadDir, const std::string& clean,
                 std::string& stored, std::string& error) {
  std::string staged = JoinPath(staging, name);
  // rz applies the sender's mode bits; an upload is data, never a program.
  chmod(staged.c_str(), 0644);
  // The full path, with a suffix of up to ".999", stays readable whole.
  const std::size_t used = JoinPath(uploadDir, "").size() + 4;
  const std::string fitted = FitUploadName(
      clean, used < kLoggedPathMaxBytes ? kLoggedPathMaxBytes - used : 1);
  for (int suffix = 0; suffix <= kUniqueSuffixLimit; ++suffix) {
    std::string candidate =
        suffix == 0 ? fitted : fitted + "." + std::to_string(suffix);
    std::string target = JoinPath(uploadDir, candidate);
    int result = PlaceNoReplace(staged, target);
    if (result == 0) {
      stored = target;
      return true;
    }
    if (result != EEXIST) {
      error = "cannot store upload as " + target + ": " + strerror(result);
      return false;
    }
  }
  error = "no free name for upload " + clean + " in " + uploadDir;
  return false;
}

bool StoreDosUpload(const std::string& staging, const std::string& name,
                    const std::string& uploadDir, const DosName& dos,
                    std::string& stored, std::string& error) {
  std::string staged = JoinPath(staging, name);
  chmod(staged.c_str(), 0644);
  std::vector<std::string> names = NamesIn(uploadDir);
  for (int suffix = 0; suffix <= kUniqueSuffixLimit; ++suffix) {
    const std::string candidate = DosNameText(dos, suffix);
    if (TakenForDos(names, candidate)) continue;
    std::string target = JoinPath(uploadDir, candidate);
    if (target.size() > kLoggedPathMaxBytes) {
      error = "upload directory too long for the DOS name " + target;
      return false;
    }
    int result = PlaceNoReplace(staged, target);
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
    names = NamesIn(uploadDir);
  }
  error =
      "no free DOS name for upload " + DosNameText(dos, 0) + " in " + uploadDir;
  return false;
}

void RemoveStaging(const std::string& staging) {
  if (staging.empty()) return;
  nftw(staging.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace vizave
