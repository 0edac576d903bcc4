// receive.cc - receives one rz batch through a staging directory.
//
// A file counts as received only when rz reported it complete and the
// staged file holds exactly the bytes that report names; it is then moved
// out under a clean, unique name. Everything else is logged E (or L) and
// removed with the staging directory.
#include <sys/stat.h>

#include "dos_names.h"
#include "drive_roots.h"
#include "lrzsz_command.h"
#include "lrzsz_progress.h"
#include "names.h"
#include "session.h"
#include "staging.h"
#include "transfer.h"

namespace vizave {
namespace {

// rz prints a name whole on its "Receiving:" line; the message keeps it up
// to its first CR or LF.
bool SameStagedName(const std::string& printed, const std::string& staged) {
  if (staged == printed) return true;
  if (staged.size() <= printed.size() ||
      staged.compare(0, printed.size(), printed) != 0)
    return false;
  char next = staged[printed.size()];
  return next == '\r' || next == '\n';
}

// The staged file a progress entry is about, or nullptr; each staged file
// is claimed once, in arrival order.
StagedFile* FindStaged(std::vector<StagedFile>& staged,
                       std::vector<bool>& claimed, const std::string& name) {
  for (std::size_t i = 0; i < staged.size(); ++i) {
    if (!claimed[i] && SameStagedName(name, staged[i].Name)) {
      claimed[i] = true;
      return &staged[i];
    }
  }
  return nullptr;
}

// The name an upload is stored under, before it is made unique: a DOS
// name in a directory OPUS sees through a drive, else the clean name.
std::string StoredName(const std::string& name, bool dosNames) {
  return dosNames ? DosNameText(MakeDosName(name), 0) : CleanUploadName(name);
}

LogRecord FailedUpload(const std::string& uploadDir, const std::string& name,
                       bool dosNames, std::uint64_t bytes, char status,
                       unsigned block) {
  LogRecord record;
  record.Status = status;
  record.Bytes = bytes;
  record.BlockBytes = block;
  record.Name = JoinPath(uploadDir, StoredName(name, dosNames));
  return record;
}

bool Store(const Staging& staging, const std::string& name,
           const std::string& uploadDir, bool dosNames, std::string& stored,
           std::string& error) {
  if (dosNames) {
    return StoreDosUpload(staging, name, uploadDir, MakeDosName(name), stored,
                          error);
  }
  return StoreUpload(staging, name, uploadDir, CleanUploadName(name), stored,
                     error);
}

}  // namespace

SessionResult RunReceive(const EngineArguments& arguments,
                         const std::string& uploadDir, Line& line) {
  unsigned block = BlockBytesOf(arguments.Kind);
  const bool dosNames = LiesUnderARoot(uploadDir, DriveRootsFromEnvironment());
  SessionResult result;
  Staging staging;
  std::string error;
  if (!MakeStaging(uploadDir, staging, error)) {
    result.Errors.push_back(error);
    return result;
  }
  Child child;
  if (!StartLrzsz(ReceiverCommand(arguments.Kind), staging.Fd, line, child,
                  error)) {
    result.Errors.push_back(error);
    RemoveStaging(staging);
    return result;
  }
  ProgressTracker tracker;
  RelayResult relay = RunSessionRelay(arguments, line, child, true, 0, tracker);

  std::vector<StagedFile> staged = ListStaged(staging);
  std::vector<bool> claimed(staged.size(), false);
  bool all = LrzszSucceeded(relay);
  std::uint64_t nameEnd = 0;  // where the last file's whole name ended
  for (const FileProgress& file : tracker.Files) {
    // A "Receiving:" inside the last file's name is not a file.
    if (file.NameAt < nameEnd) continue;
    StagedFile* landed = FindStaged(staged, claimed, file.Name);
    std::uint64_t bytes = landed != nullptr ? landed->Bytes : 0;
    if (landed != nullptr) nameEnd = file.NameAt + landed->Name.size();
    // A completion line inside the name is the caller's text, not rz's.
    bool complete = file.State == FileState::Done && landed != nullptr &&
                    file.DoneAt >= nameEnd && landed->Bytes == file.DoneBytes;
    std::string stored;
    if (complete &&
        Store(staging, landed->Name, uploadDir, dosNames, stored, error)) {
      LogRecord record;
      record.Status = 'R';
      record.Bytes = bytes;
      record.ElapsedNanos = file.EndNanos - file.StartNanos;
      record.BlockBytes = block;
      record.Name = stored;
      result.Records.push_back(record);
      continue;
    }
    if (complete) result.Errors.push_back(error);
    char status = file.State == FileState::Started
                      ? InFlightStatus(relay.End, arguments.WatchCarrier)
                      : 'E';
    result.Records.push_back(
        FailedUpload(uploadDir, landed != nullptr ? landed->Name : file.Name,
                     dosNames, bytes, status, block));
    all = false;
  }
  for (std::size_t i = 0; i < staged.size(); ++i) {
    if (claimed[i]) continue;
    // rz wrote a file it never announced: nothing vouches for it.
    result.Records.push_back(FailedUpload(uploadDir, staged[i].Name, dosNames,
                                          staged[i].Bytes, 'E', block));
    all = false;
  }
  RemoveStaging(staging);
  result.AllTransferred = all;
  return result;
}

}  // namespace vizave
