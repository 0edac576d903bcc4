// staging_sink.cc - writes incoming files into the staging directory and
// keeps each whole one under its name before the machine confirms it.
//
// The order at a file's confirmed end: the rest of the buffer written,
// fsync, close, mode 0644 and a free name in the upload directory (never
// over a file), the record logged; only then does End return true. Any
// failure removes the staged copy at once. While a file comes in, each
// kWritebackBytes written are put on their way to the disk, so that the
// fsync at the end waits for little more than the tail.
#include "store/staging_sink.h"

#include <cerrno>
#include <cstring>

#include "line/pump.h"
#include "store/names.h"
#include "system.h"

namespace vizave {
namespace {

// The name an upload is stored under, before it is made unique: a DOS
// name in a directory OPUS sees through a drive, else the clean name.
std::string StoredName(const std::string& sent, bool dosNames) {
  const std::string name = BaseName(sent);
  return dosNames ? DosNameText(MakeDosName(name), 0) : CleanUploadName(name);
}

}  // namespace

std::string ShortReason(int error) {
  if (error == ENOSPC || error == EDQUOT) return "disk full";
  return std::strerror(error);
}

std::uint64_t StagingSink::Room() const {
  struct statvfs info;
  if (Dir == nullptr || SystemCalls.StatFsOpen(Dir->Fd, &info) != 0)
    return kUnknownSize;  // not known: no bound from here
  const std::uint64_t free =
      static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  return free > Options.ReserveBytes ? free - Options.ReserveBytes : 0;
}

std::uint64_t StagingSink::FreeBytes() { return Room(); }

bool StagingSink::Begin(const IncomingFile& file) {
  if (Fd >= 0) End(false);
  Current = LandedFile();
  Current.Number = Begun++;
  Current.SentName = file.Name;
  Current.StartMillis = NowMillis();
  Current.LoggedName =
      JoinPath(Options.UploadDir, StoredName(file.Name, Options.DosNames));
  StagedName.clear();
  Buffer.clear();
  WrittenBack = 0;
  Announced = file.Bytes;
  const auto refuse = [&](const std::string& problem,
                          const std::string& detail) {
    Current.Refused = true;
    Current.Problem = problem;
    Current.Detail = detail;
    Current.EndMillis = NowMillis();
    if (Ended) Ended(Current);
    return false;
  };
  if (Begun > Options.MaxFiles)
    return refuse("too many files",
                  "upload declined, as more than " +
                      std::to_string(Options.MaxFiles) +
                      " files came in one session: " + Current.LoggedName);
  if (file.Bytes != kUnknownSize && file.Bytes > Room())
    return refuse("no room (reserve)",
                  "upload declined, as its " + std::to_string(file.Bytes) +
                      " bytes would cut into the reserve of free space: " +
                      Current.LoggedName);
  const std::string staged = std::to_string(Begun);
  Fd = SystemCalls.OpenAt(Dir->Fd, staged.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
  if (Fd < 0) {
    const int error = errno;
    return refuse(
        ShortReason(error),
        std::string("cannot create a staged file: ") + std::strerror(error));
  }
  StagedName = staged;
  return true;
}

bool StagingSink::Flush() {
  if (Fd < 0) return false;
  if (!Buffer.empty() && Buffer.size() > Room()) {
    Current.Problem = "no room (reserve)";
    Current.Detail = "upload stopped at the reserve of free space after " +
                     std::to_string(Current.Bytes) +
                     " bytes: " + Current.LoggedName;
    Buffer.clear();
    return false;
  }
  std::size_t at = 0;
  while (at < Buffer.size()) {
    const ssize_t n =
        SystemCalls.Write(Fd, Buffer.data() + at, Buffer.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      Current.Problem = ShortReason(error);
      Current.Detail =
          std::string("cannot write a staged file: ") + std::strerror(error);
      Buffer.clear();
      return false;
    }
    at += static_cast<std::size_t>(n);
    Current.Bytes += static_cast<std::uint64_t>(n);
  }
  Buffer.clear();
  // Only a hint: whether the data reached the disk is asked at the end
  // (fsync), so a refusal here (a file system without it) is let be.
  if (Current.Bytes - WrittenBack >= kWritebackBytes) {
    SystemCalls.StartWriteback(Fd, static_cast<off_t>(WrittenBack),
                               static_cast<off_t>(Current.Bytes - WrittenBack));
    WrittenBack = Current.Bytes;
  }
  return true;
}

bool StagingSink::Write(const std::uint8_t* data, std::size_t size) {
  if (Fd < 0 || !Current.Problem.empty()) return false;
  // Gathered, so that a stop-and-wait sender's block is answered before
  // the disk is: the file is written kStagingWriteBytes at a time.
  Buffer.append(reinterpret_cast<const char*>(data), size);
  return Buffer.size() < kStagingWriteBytes || Flush();
}

bool StagingSink::End(bool complete) {
  if (Fd < 0) return false;
  // A file that did not come whole is not written out: the bytes that
  // came still count, as the log gives them for a failed upload.
  if (!complete) Current.Bytes += Buffer.size();
  bool good = complete && Current.Problem.empty() && Flush();
  if (good && SystemCalls.Sync(Fd) != 0 && errno != EINVAL) {
    const int error = errno;
    Current.Problem = ShortReason(error);
    Current.Detail =
        std::string("cannot flush a staged file: ") + std::strerror(error);
    good = false;
  }
  if (SystemCalls.Close(Fd) != 0 && Current.Problem.empty()) {
    const int error = errno;
    Current.Problem = ShortReason(error);
    Current.Detail =
        std::string("cannot close a staged file: ") + std::strerror(error);
    good = false;
  }
  Fd = -1;
  Buffer.clear();
  if (good) {
    std::string stored, error;
    const std::string name = BaseName(Current.SentName);
    const bool placed =
        Options.DosNames
            ? StoreDosUpload(*Dir, StagedName, Options.UploadDir,
                             MakeDosName(name), DosTaken, stored, error)
            : StoreUpload(*Dir, StagedName, Options.UploadDir,
                          CleanUploadName(name), stored, error);
    if (placed) {
      Current.LoggedName = stored;
      Current.Kept = true;
    } else {
      Current.Problem = "could not be stored";
      Current.Detail = error;
    }
  }
  Current.EndMillis = NowMillis();
  if (Current.Kept && Keep && !Keep(Current)) {
    // Not logged: the caller must not be told it is kept. It is taken back
    // with every other stored upload, as the log is lost.
    Current.Kept = false;
    Current.Problem = "could not be logged";
  }
  // A staged copy not kept goes at once: its room is the next file's.
  if (!Current.Kept && !StagedName.empty())
    SystemCalls.UnlinkAt(Dir->Fd, StagedName.c_str(), 0);
  if (!Current.Kept && Ended) Ended(Current);
  return Current.Kept || !complete;
}

StagingSink::~StagingSink() {
  if (Fd >= 0) SystemCalls.Close(Fd);
}

}  // namespace vizave
