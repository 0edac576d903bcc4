// receive.cc - receives one upload batch through a staging directory.
//
// The sink keeps each whole file under its name and has its R record
// logged before the machine confirms it; every other file's record is
// written once its fate is known: at once when a later file begins (only
// the last file of a session can be cut short), else when the session has
// ended. Each record comes from the one outcome rule (log/outcome.h).
#include "receive.h"

#include <optional>

#include "engine_limits.h"
#include "line/pump.h"
#include "protocol/ymodem_receive.h"
#include "protocol/zmodem_receive.h"
#include "session.h"
#include "store/staging.h"
#include "store/staging_sink.h"

namespace vizave {
namespace {

struct ReceiveLedger : SessionLedger {
  SessionResult* Result = nullptr;
  unsigned BlockBytes = 0;
  /// A file the store ended without keeping it, its record not written.
  std::optional<LandedFile> Pending;
  /// The machine's last Ended event, for the pending file's fate.
  bool SawEnd = false;
  std::size_t EndedIndex = 0;
  FileEnd LastEnd = FileEnd::Failed;

  void OnFile(const FileEvent& event, std::int64_t) override {
    if (event.Kind != EventKind::Ended) return;
    SawEnd = true;
    EndedIndex = event.Index;
    LastEnd = event.End;
  }

  void Write(const LandedFile& file, FileFate fate) {
    LogRecord record;
    record.Bytes = file.Bytes;
    record.BlockBytes = BlockBytes;
    record.Name = file.LoggedName;
    if (file.Kept)
      record.ElapsedNanos = ElapsedNanos(file.StartMillis, file.EndMillis);
    FileFacts facts;
    facts.Fate = fate;
    facts.Stored = file.Kept;
    facts.Problem = file.Problem;
    LedgerRecord(Book, facts, record);
  }

  // The pending file's record: a later file has begun, so it was not cut
  // short by the session's end.
  void WritePending() {
    if (!Pending) return;
    Write(*Pending, Pending->Refused ? FileFate::Refused : FileFate::Failed);
    Pending.reset();
  }

  bool Keep(const LandedFile& file) {
    WritePending();
    const std::uint64_t failedBefore = Book.LogFailed ? 1 : 0;
    Write(file, FileFate::Delivered);
    return failedBefore == 0 && !Book.LogFailed;
  }

  void Ended(const LandedFile& file) {
    WritePending();
    if (!file.Detail.empty()) AddError(*Result, file.Detail);
    Pending = file;
  }

  // At the session's end: the last file's fate is the machine's, or it
  // was still in flight.
  void Close() {
    if (!Pending) return;
    FileFate fate = FileFate::NotEnded;
    if (Pending->Refused) {
      fate = FileFate::Refused;
    } else if (SawEnd && EndedIndex == Pending->Number) {
      fate = LastEnd == FileEnd::CutShort  ? FileFate::CutShort
             : LastEnd == FileEnd::Refused ? FileFate::Refused
                                           : FileFate::Failed;
    }
    Write(*Pending, fate);
    Pending.reset();
  }
};

}  // namespace

SessionResult RunReceive(const SessionOptions& options, Line& line) {
  SessionResult result;
  Staging staging;
  std::string error;
  if (!MakeStaging(options.Store.UploadDir, staging, error)) {
    AddError(result, error);
    return result;
  }
  ReceiveLedger ledger;
  ledger.Result = &result;
  ledger.BlockBytes = BlockBytesOf(options.Kind);
  BeginLedger(ledger.Book, options, false);
  StagingSink sink;
  sink.Dir = &staging;
  sink.Options = options.Store;
  sink.Keep = [&ledger](const LandedFile& file) { return ledger.Keep(file); };
  sink.Ended = [&ledger](const LandedFile& file) { ledger.Ended(file); };
  BeginWatch(ledger.Watch, line, display::ReceiveView(),
             options.Pump.IdleLimitMillis);
  PumpEnd pumpEnd = PumpEnd::Finished;
  SessionEnd end = SessionEnd::Failed;
  if (options.Kind == Protocol::Zmodem8k) {
    ZmodemReceiver machine;
    InitZmodemReceiver(machine, &sink);
    end = RunMachine(machine, line, options, ledger, pumpEnd);
  } else {
    YmodemReceiver machine;
    InitYmodemReceiver(machine, &sink);
    end = RunMachine(machine, line, options, ledger, pumpEnd);
  }
  ledger.Book.Session.Stop = StopOf(pumpEnd, end);
  EndWatch(ledger.Watch, ledger.Book.Session.Stop, NowMillis());
  // A file still open when the session ended is not whole.
  if (sink.Fd >= 0) sink.End(false);
  ledger.Close();
  RemoveStaging(staging);
  TakeLedger(result, ledger.Book);
  result.AllTransferred = end == SessionEnd::Complete &&
                          pumpEnd == PumpEnd::Finished &&
                          result.Complete == result.Files && !result.LogFailed;
  return result;
}

}  // namespace vizave
