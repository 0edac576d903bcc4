// receive.cc - receives one upload batch through a staging directory.
//
// A file counts as received only when the protocol says it arrived whole
// (the machine's Delivered) and its staged copy was closed cleanly; it is
// then moved out under a clean, unique name. Everything else is logged E
// (or L) and removed with the staging directory.
#include "receive.h"

#include "engine_limits.h"
#include "line/pump.h"
#include "protocol/ymodem_receive.h"
#include "protocol/zmodem_receive.h"
#include "session.h"
#include "store/dos_names.h"
#include "store/drive_roots.h"
#include "store/names.h"
#include "store/staging.h"
#include "store/staging_sink.h"

namespace vizave {
namespace {

// What the events said of one arriving file.
struct ReceivedFile {
  bool Ended = false;
  FileEnd End = FileEnd::Failed;
  std::int64_t StartMillis = 0;
  std::int64_t EndMillis = 0;
};

struct ReceiveLedger : SessionLedger {
  std::vector<ReceivedFile> Files;

  void OnEvent(const FileEvent& event, std::int64_t now) override {
    WatchEvent(Watch, event, now);
    // Arrival numbers come in order; a bound keeps a confused machine
    // from making the ledger grow without end.
    if (event.Index > Files.size()) return;
    if (event.Index == Files.size()) {
      if (event.Kind != EventKind::Offered) return;
      Files.emplace_back();
      Files.back().StartMillis = now;
    }
    ReceivedFile& file = Files[event.Index];
    if (event.Kind == EventKind::Ended) {
      file.Ended = true;
      file.End = event.End;
      file.EndMillis = now;
    }
  }
};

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

bool Store(const Staging& staging, const LandedFile& landed,
           const std::string& uploadDir, bool dosNames, std::string& stored,
           std::string& error) {
  const std::string name = BaseName(landed.SentName);
  if (dosNames) {
    return StoreDosUpload(staging, landed.StagedName, uploadDir,
                          MakeDosName(name), stored, error);
  }
  return StoreUpload(staging, landed.StagedName, uploadDir,
                     CleanUploadName(name), stored, error);
}

}  // namespace

SessionResult RunReceive(const EngineArguments& arguments,
                         const std::string& uploadDir,
                         const std::vector<std::string>& driveRoots,
                         Line& line) {
  const unsigned block = BlockBytesOf(arguments.Kind);
  const bool dosNames = LiesUnderARoot(uploadDir, driveRoots);
  SessionResult result;
  Staging staging;
  std::string error;
  if (!MakeStaging(uploadDir, staging, error)) {
    result.Errors.push_back(error);
    return result;
  }
  StagingSink sink;
  sink.Dir = &staging;
  ReceiveLedger ledger;
  BeginWatch(ledger.Watch, line, display::ReceiveView());
  PumpEnd pumpEnd = PumpEnd::Finished;
  SessionEnd end = SessionEnd::Failed;
  if (arguments.Kind == Protocol::Zmodem8k) {
    ZmodemReceiver machine;
    InitZmodemReceiver(machine, &sink);
    end = RunMachine(machine, line, arguments, ledger, pumpEnd);
  } else {
    YmodemReceiver machine;
    InitYmodemReceiver(machine, &sink);
    end = RunMachine(machine, line, arguments, ledger, pumpEnd);
  }
  EndWatch(ledger.Watch, pumpEnd, end, NowMillis());
  result.Stop = StopWords(pumpEnd, end);
  // A file still open when the session ended is not whole.
  if (sink.Fd >= 0) sink.End(false);

  bool all = end == SessionEnd::Complete;
  for (std::size_t i = 0; i < sink.Files.size(); ++i) {
    const LandedFile& landed = sink.Files[i];
    const ReceivedFile file =
        i < ledger.Files.size() ? ledger.Files[i] : ReceivedFile{};
    const bool whole = file.Ended && file.End == FileEnd::Delivered &&
                       landed.Complete && !landed.StagedName.empty();
    std::string stored;
    if (whole && Store(staging, landed, uploadDir, dosNames, stored, error)) {
      LogRecord record;
      record.Status = kStatusReceived;
      record.Bytes = landed.Bytes;
      record.ElapsedNanos = ElapsedNanos(file.StartMillis, file.EndMillis);
      record.BlockBytes = block;
      record.Name = stored;
      result.Records.push_back(record);
      result.Why.emplace_back();
      continue;
    }
    if (whole) result.Errors.push_back(error);
    if (!landed.Problem.empty()) result.Errors.push_back(landed.Problem);
    const bool inFlight = !file.Ended || file.End == FileEnd::CutShort;
    const char status = inFlight
                            ? InFlightStatus(pumpEnd, arguments.WatchCarrier)
                            : kStatusFailed;
    result.Records.push_back(FailedUpload(uploadDir, BaseName(landed.SentName),
                                          dosNames, landed.Bytes, status,
                                          block));
    result.Why.push_back(whole      ? "not stored"
                         : inFlight ? InFlightWhy(result.Stop)
                                    : "failed");
    all = false;
  }
  RemoveStaging(staging);
  result.AllTransferred = all;
  return result;
}

}  // namespace vizave
