// staging.cc - the staging directory: sweep, create, move out, remove,
// all through descriptors.
//
// Uniqueness comes from SystemCalls.LinkAt(2), which fails with EEXIST rather
// than replace; where the file system has no hard links, renameat2 with
// RENAME_NOREPLACE does the same. The directory is on the upload
// directory's file system, so both are plain renames of the inode.
//
// What proves a directory is an engine's own: it belongs to the engine's
// user and has mode 0700 exactly, so nobody else can have put anything in
// it, and it holds the mark, a mode-0700 directory of that user named
// kMarkName, which an engine makes right after it has locked the staging
// directory. A directory of that user and mode is still no proof on its
// own (a local user may rename one of root's into a staging name), and a
// mark made by anyone else could only sit in a directory others may write.
#include "store/staging.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "engine_limits.h"
#include "store/names.h"
#include "store/stored_uploads.h"
#include "system.h"

namespace vizave {
namespace {

constexpr char kStagingPrefix[] = ".vizave-";
constexpr char kMarkName[] = ".vizave-mark";
constexpr mode_t kPrivateMode = 0700;
constexpr int kRemoveDepthLimit = 16;
constexpr int kMakeTries = 100;
// How much older than the moment before mkdirat a new directory's birth
// time may read: file systems keep it to as little as 2 s.
constexpr time_t kBirthSlackSeconds = 2;

void (*MadeHook)(int upload, const char* name) = nullptr;

int OpenDirectoryAt(int dir, const char* name) {
  return SystemCalls.OpenAt(dir, name,
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
}

// The names in a directory, "." and ".." left out.
std::vector<std::string> Entries(int dir) {
  std::vector<std::string> names;
  int fd = SystemCalls.OpenAt(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return names;
  DIR* stream = SystemCalls.OpenDirectoryOf(fd);
  if (stream == nullptr) {
    SystemCalls.Close(fd);
    return names;
  }
  while (struct dirent* entry = SystemCalls.ReadDirectory(stream)) {
    if (std::strcmp(entry->d_name, ".") != 0 &&
        std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  SystemCalls.CloseDirectory(stream);
  return names;
}

// Removes everything inside the directory `dir`, never following a link.
void EmptyDirectory(int dir, int depth) {
  for (const std::string& name : Entries(dir)) {
    if (SystemCalls.UnlinkAt(dir, name.c_str(), 0) == 0 ||
        depth >= kRemoveDepthLimit)
      continue;
    int sub = OpenDirectoryAt(dir, name.c_str());
    if (sub < 0) continue;
    EmptyDirectory(sub, depth + 1);
    SystemCalls.Close(sub);
    SystemCalls.UnlinkAt(dir, name.c_str(), AT_REMOVEDIR);
  }
}

// Removes the (emptied) directory open as `fd` from `parent`, only when
// `name` still names that very directory.
void RemoveNamedDirectory(int parent, const std::string& name, int fd) {
  struct stat held, named;
  if (SystemCalls.StatOpen(fd, &held) == 0 &&
      SystemCalls.StatAt(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) ==
          0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    SystemCalls.UnlinkAt(parent, name.c_str(), AT_REMOVEDIR);
}

// True when `info` is of a directory of the engine's user with mode 0700
// exactly: nobody else can add anything to it.
bool PrivateDirectory(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == SystemCalls.GetEUid() &&
         (info.st_mode & 07777) == kPrivateMode;
}

// True when the directory open as `fd` is an engine's staging directory:
// private (above) and holding the mark.
bool ProvedStaging(int fd) {
  struct stat info, mark;
  return SystemCalls.StatOpen(fd, &info) == 0 && PrivateDirectory(info) &&
         SystemCalls.StatAt(fd, kMarkName, &mark, AT_SYMLINK_NOFOLLOW) == 0 &&
         PrivateDirectory(mark);
}

// Removes the staging directories in the upload directory that were
// proved to be an engine's (ProvedStaging) and that no living engine
// holds locked. The mark is looked at before the lock is tried: a fresh
// directory has no mark until its engine has locked it, so the sweep
// never takes a lock on one and makes its engine give up its name.
void Sweep(int upload) {
  for (const std::string& name : Entries(upload)) {
    if (name.compare(0, sizeof kStagingPrefix - 1, kStagingPrefix) != 0)
      continue;
    int fd = OpenDirectoryAt(upload, name.c_str());
    if (fd < 0) continue;
    if (ProvedStaging(fd) && SystemCalls.Flock(fd, LOCK_EX | LOCK_NB) == 0) {
      EmptyDirectory(fd, 0);
      RemoveNamedDirectory(upload, name, fd);
    }
    SystemCalls.Close(fd);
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

// Makes the directory `name` in `dir` with mode 0700 exactly, whatever
// the umask, so that it never needs a chmod; 0, or an errno.
int MakePrivateDirectory(int dir, const char* name) {
  const mode_t mask = SystemCalls.UMask(077);
  const int made = SystemCalls.MakeDirectoryAt(dir, name, kPrivateMode);
  const int error = errno;
  SystemCalls.UMask(mask);
  return made == 0 ? 0 : error;
}

// How taking a directory just made went.
enum class Taken { Yes, Swapped, Failed };

// True when the directory open as `fd` holds nothing; false with `error`
// set when it cannot be read.
bool HoldsNothing(int fd, int& error) {
  int copy = SystemCalls.OpenAt(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  DIR* stream = copy < 0 ? nullptr : SystemCalls.OpenDirectoryOf(copy);
  if (stream == nullptr) {
    error = errno;
    if (copy >= 0) SystemCalls.Close(copy);
    return false;
  }
  bool empty = true;
  errno = 0;
  while (struct dirent* entry = SystemCalls.ReadDirectory(stream)) {
    if (std::strcmp(entry->d_name, ".") != 0 &&
        std::strcmp(entry->d_name, "..") != 0)
      empty = false;
  }
  error = errno;
  SystemCalls.CloseDirectory(stream);
  return empty && error == 0;
}

// True unless the file system says the directory open as `fd` was made
// before `since` (less the slack): a directory made long ago and renamed
// into the new name is not the one just made. Where no birth time is
// kept, the other checks alone decide.
bool BornSince(int fd, const struct timespec& since) {
  struct statx info;
  if (SystemCalls.StatX(fd, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 ||
      (info.stx_mask & STATX_BTIME) == 0)
    return true;
  return info.stx_btime.tv_sec >= since.tv_sec - kBirthSlackSeconds;
}

// Opens, locks and marks the directory just made as `name` (at `since`).
// Swapped when what the name now leads to cannot be proved to be it (gone,
// a link, another's, not mode 0700, not new, not empty, locked): it is
// left exactly as it is. Failed, with `error`, on any other failure; the
// directory made is then removed.
Taken TakeMadeDirectory(int upload, const std::string& name,
                        const struct timespec& since, int& fd, int& error) {
  fd = OpenDirectoryAt(upload, name.c_str());
  if (fd < 0) {
    error = errno;
    if (error == ENOENT || error == ELOOP || error == ENOTDIR ||
        error == EACCES || error == EPERM)
      return Taken::Swapped;
    // Only an empty directory goes, and the name is still the one made.
    SystemCalls.UnlinkAt(upload, name.c_str(), AT_REMOVEDIR);
    return Taken::Failed;
  }
  struct stat info;
  Taken taken = Taken::Yes;
  if (SystemCalls.StatOpen(fd, &info) != 0) {
    error = errno;
    taken = Taken::Failed;
  } else if (!PrivateDirectory(info) || !BornSince(fd, since)) {
    taken = Taken::Swapped;
  } else if (!HoldsNothing(fd, error)) {
    taken = error == 0 ? Taken::Swapped : Taken::Failed;
  } else if (SystemCalls.Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    taken = error == EWOULDBLOCK ? Taken::Swapped : Taken::Failed;
  } else if ((error = MakePrivateDirectory(fd, kMarkName)) != 0) {
    taken = error == EEXIST ? Taken::Swapped : Taken::Failed;
  }
  if (taken == Taken::Failed) RemoveNamedDirectory(upload, name, fd);
  if (taken != Taken::Yes) {
    SystemCalls.Close(fd);
    fd = -1;
  }
  return taken;
}

// Places the staged `name` as `target` without replacing anything: 0, or
// an errno.
int PlaceNoReplace(const Staging& staging, const std::string& name,
                   const std::string& target) {
  if (SystemCalls.LinkAt(staging.Fd, name.c_str(), staging.UploadFd,
                         target.c_str(), 0) == 0) {
    SystemCalls.UnlinkAt(staging.Fd, name.c_str(), 0);
    return 0;
  }
  int error = errno;
  if (error == EEXIST) return EEXIST;
  if (SystemCalls.RenameAt(staging.Fd, name.c_str(), staging.UploadFd,
                           target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  return errno;
}

// Whatever mode a file was made with, an upload is data, never a program.
// `info` gets the file's identity, which it keeps when it is moved out.
bool MakeData(const Staging& staging, const std::string& name,
              const std::string& shown, struct stat& info, std::string& error) {
  int fd =
      SystemCalls.OpenAt(staging.Fd, name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0 || SystemCalls.StatOpen(fd, &info) != 0 ||
      !S_ISREG(info.st_mode) || SystemCalls.ChangeModeOpen(fd, 0644) != 0) {
    error = "cannot store upload " + shown + ": " +
            (fd < 0 ? strerror(errno) : "not a regular file");
    if (fd >= 0) SystemCalls.Close(fd);
    return false;
  }
  SystemCalls.Close(fd);
  return true;
}

// Notes the upload just placed as `name`; when it cannot be noted it
// could not be withdrawn, so it is taken back at once.
bool Noted(const Staging& staging, const std::string& uploadDir,
           const std::string& name, const struct stat& info,
           std::string& error) {
  if (NoteStoredUpload(staging.Fd, staging.UploadFd, uploadDir, name,
                       info.st_dev, info.st_ino, error))
    return true;
  struct stat now;
  if (SystemCalls.StatAt(staging.UploadFd, name.c_str(), &now,
                         AT_SYMLINK_NOFOLLOW) == 0 &&
      now.st_dev == info.st_dev && now.st_ino == info.st_ino)
    SystemCalls.UnlinkAt(staging.UploadFd, name.c_str(), 0);
  return false;
}

// `count` random decimal digits, the first not 0.
std::string RandomDigits(std::size_t count) {
  std::random_device random;
  std::string digits;
  for (std::size_t i = 0; i < count; ++i)
    digits +=
        static_cast<char>((i == 0 ? '1' : '0') + random() % (i == 0 ? 9 : 10));
  return digits;
}

}  // namespace

void SetStagingMadeHookForTesting(void (*hook)(int uploadFd,
                                               const char* name)) {
  MadeHook = hook;
}

bool MakeStaging(const std::string& uploadDir, Staging& staging,
                 std::string& error) {
  staging.UploadFd = SystemCalls.Open(uploadDir.c_str(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (staging.UploadFd < 0) {
    error = "cannot open the upload directory " + uploadDir + ": " +
            strerror(errno);
    return false;
  }
  Sweep(staging.UploadFd);
  for (int tries = 0; tries < kMakeTries && error.empty(); ++tries) {
    const std::string name = RandomName();
    struct timespec since;
    SystemCalls.ClockGetTime(CLOCK_REALTIME_COARSE, &since);
    const int makeError = MakePrivateDirectory(staging.UploadFd, name.c_str());
    if (makeError != 0) {
      if (makeError == EEXIST) continue;
      error = "cannot make a staging directory in " + uploadDir + ": " +
              strerror(makeError);
      break;
    }
    if (MadeHook != nullptr) MadeHook(staging.UploadFd, name.c_str());
    int fd = -1;
    int takeError = 0;
    switch (TakeMadeDirectory(staging.UploadFd, name, since, fd, takeError)) {
      case Taken::Yes:
        staging.Fd = fd;
        staging.Name = name;
        return true;
      case Taken::Swapped:
        break;
      case Taken::Failed:
        error = "cannot open the staging directory " +
                JoinPath(uploadDir, name) + ": " + strerror(takeError);
        break;
    }
  }
  if (error.empty())
    error = "cannot make a staging directory in " + uploadDir +
            ": it was taken away each time";
  SystemCalls.Close(staging.UploadFd);
  staging.UploadFd = -1;
  return false;
}

bool StoreUpload(const Staging& staging, const std::string& name,
                 const std::string& uploadDir, const std::string& clean,
                 std::string& stored, std::string& error) {
  struct stat info;
  if (!MakeData(staging, name, clean, info, error)) return false;
  // The full path, with its suffix, stays readable whole: the numbered
  // forms leave room for ".999", the random ones for nine digits.
  const std::size_t dir = JoinPath(uploadDir, "").size();
  const auto fitted = [&](std::size_t suffix) {
    const std::size_t used = dir + suffix;
    return FitUploadName(
        clean, used < kLoggedPathMaxBytes ? kLoggedPathMaxBytes - used : 1);
  };
  const std::string numbered = fitted(4);
  const std::string randomBase = fitted(kRandomSuffixBytes);
  for (int turn = 0; turn <= kUniqueSuffixLimit + kRandomNameTries; ++turn) {
    std::string candidate =
        turn == 0 ? numbered
        : turn <= kUniqueSuffixLimit
            ? numbered + "." + std::to_string(turn)
            : randomBase + "." + RandomDigits(kRandomSuffixBytes - 1);
    int result = PlaceNoReplace(staging, name, candidate);
    if (result == 0) {
      stored = JoinPath(uploadDir, candidate);
      return Noted(staging, uploadDir, candidate, info, error);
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

void ReadDosNames(const Staging& staging, DosNamesTaken& taken) {
  taken.Names.clear();
  for (const std::string& name : Entries(staging.UploadFd))
    taken.Names.insert(UpperDosName(name));
  taken.Read = true;
}

bool StoreDosUpload(const Staging& staging, const std::string& name,
                    const std::string& uploadDir, const DosName& dos,
                    DosNamesTaken& taken, std::string& stored,
                    std::string& error) {
  struct stat info;
  if (!MakeData(staging, name, DosNameText(dos, 0), info, error)) return false;
  if (!taken.Read) ReadDosNames(staging, taken);
  bool lookedAgain = false;
  for (int turn = 0; turn <= kUniqueSuffixLimit + kRandomNameTries; ++turn) {
    const std::string candidate = turn <= kUniqueSuffixLimit
                                      ? DosNameText(dos, turn)
                                      : RandomDosNameText(dos);
    if (taken.Names.count(UpperDosName(candidate)) != 0) continue;
    std::string target = JoinPath(uploadDir, candidate);
    if (target.size() > kLoggedPathMaxBytes) {
      error = "upload directory too long for the DOS name " + target;
      return false;
    }
    int result = PlaceNoReplace(staging, name, candidate);
    if (result == 0) {
      taken.Names.insert(UpperDosName(candidate));
      stored = target;
      return Noted(staging, uploadDir, candidate, info, error);
    }
    if (result != EEXIST) {
      error = "cannot store upload as " + target + ": " + strerror(result);
      return false;
    }
    // Someone made a file of this name meanwhile: the directory is read
    // again (once a file), so that names made since in other letter case
    // are not taken either.
    if (!lookedAgain) {
      ReadDosNames(staging, taken);
      lookedAgain = true;
    }
    taken.Names.insert(UpperDosName(candidate));
  }
  error =
      "no free DOS name for upload " + DosNameText(dos, 0) + " in " + uploadDir;
  return false;
}

void RemoveStaging(Staging& staging) {
  if (staging.Fd >= 0) {
    EmptyDirectory(staging.Fd, 0);
    RemoveNamedDirectory(staging.UploadFd, staging.Name, staging.Fd);
    SystemCalls.Close(staging.Fd);
  }
  if (staging.UploadFd >= 0) SystemCalls.Close(staging.UploadFd);
  staging.Fd = staging.UploadFd = -1;
}

}  // namespace vizave
