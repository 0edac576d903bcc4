// ymodem_receive.cc - the YMODEM batch receiver.
//
// Bytes between frames are looked at one by one: SOH or STX starts a
// frame, EOT ends the file, two CANs in a row are the sender's cancel and
// anything else is noise. Inside a frame every byte belongs to it, so data
// that happens to hold CAN or EOT is never mistaken for them. Noise, or a
// frame that fails its check, is followed by a purge (input dropped until
// the line is quiet for a second) so that the rest of a garbled block
// cannot pass for a new one or for control bytes; only then is the
// retransmission asked for.
#include "protocol/ymodem_receive.h"

#include <algorithm>
#include <string>

#include "protocol/ymodem_header.h"

namespace vizave {
namespace {

using Phase = YmodemReceiver::Phase;

void Emit(YmodemReceiver& r, EventKind kind, std::uint64_t bytes,
          FileEnd end = FileEnd::Failed) {
  AddEvent(r.Io, kind, r.FileCount - 1, bytes, end);
}

void Finish(YmodemReceiver& r, SessionEnd end) {
  r.State = Phase::Done;
  r.Io.End = end;
  r.TimerAt = kNever;
}

// Ends the file in hand without its confirmed end.
void AbandonFile(YmodemReceiver& r, FileEnd end) {
  if (!r.FileOpen) return;
  r.Sink->End(false);
  r.FileOpen = false;
  Emit(r, EventKind::Ended, r.Stored, end);
}

void GiveUp(YmodemReceiver& r, GiveUpReason reason, const std::string& why) {
  r.Io.Reason = reason;
  AddNotice(r.Io, NoticeKind::GaveUp, "YMODEM receive: " + why);
  AppendYmodemCancel(r.Io.Out);
  AbandonFile(r, FileEnd::Failed);
  Finish(r, SessionEnd::Failed);
}

bool AsksWithRequest(const YmodemReceiver& r) {
  return r.State == Phase::WaitHeader || (r.FirstData && !r.EotSeen);
}

std::int64_t WaitInterval(const YmodemReceiver& r) {
  return AsksWithRequest(r) ? kYmodemRequestEveryMillis
                            : kYmodemBlockWaitMillis;
}

void Put(YmodemReceiver& r, std::uint8_t byte) {
  r.Io.Out.push_back(static_cast<char>(byte));
}

// The request that starts a block 0 or a file's data: 'C', or NAK once we
// fell back to checksums.
void Request(YmodemReceiver& r, std::int64_t now) {
  Put(r, r.Check == YmodemCheck::Crc16 ? kRequestCrc : kNak);
  r.Tries = 1;
  r.TimerAt = now + WaitInterval(r);
}

// Asks again for the awaited block. `looksReal`: a damaged frame with the
// number we wait for came, so the sender is waiting for our answer and a
// NAK is right; otherwise it may not have started and is asked afresh.
void Retry(YmodemReceiver& r, bool looksReal, std::int64_t now) {
  const bool firstHeader = r.State == Phase::WaitHeader && r.FileCount == 0;
  const int limit = firstHeader ? kYmodemFirstHeaderTries : kYmodemReceiveTries;
  if (r.Tries >= limit) {
    GiveUp(r, GiveUpReason::NoAnswer,
           r.State == Phase::WaitHeader
               ? "no file header from the sender"
               : "no good block after " + std::to_string(limit) + " tries");
    return;
  }
  if (firstHeader && r.Check == YmodemCheck::Crc16 &&
      r.Tries >= kYmodemReceiveTries) {
    r.Check = YmodemCheck::Checksum;
    AddNotice(r.Io, NoticeKind::Protocol,
              "YMODEM receive: no answer to 'C', asking for checksums");
  }
  ++r.Tries;
  const bool request = AsksWithRequest(r) && !looksReal;
  Put(r, request && r.Check == YmodemCheck::Crc16 ? kRequestCrc : kNak);
  r.TimerAt = now + WaitInterval(r);
}

bool NumberLooksReal(const YmodemReceiver& r, std::uint8_t number,
                     std::uint8_t complement) {
  return static_cast<std::uint8_t>(number ^ complement) == 0xFF &&
         (number == r.Expected ||
          number == static_cast<std::uint8_t>(r.Expected - 1));
}

void TakeHeader(YmodemReceiver& r, const YmodemBlock& block, std::int64_t now) {
  if (block.Number != 0) {
    GiveUp(r, GiveUpReason::OutOfSequence,
           "block " + std::to_string(block.Number) +
               " came where a file header belongs");
    return;
  }
  const ReceivedHeader header = ParseYmodemHeader(block.Data, block.Size);
  if (header.EndOfBatch) {
    Put(r, kAck);
    Finish(r, SessionEnd::Complete);
    return;
  }
  ++r.FileCount;
  FileEvent offered;
  offered.Kind = EventKind::Offered;
  offered.Index = r.FileCount - 1;
  offered.Bytes = header.File.Bytes;
  offered.Name = header.File.Name;
  r.Io.Events.push_back(std::move(offered));
  if (!r.Sink->Begin(header.File)) {
    // YMODEM has no way to decline one file and go on with the next.
    r.Io.Reason = GiveUpReason::SinkRefused;
    AddNotice(r.Io, NoticeKind::GaveUp,
              "YMODEM receive: file refused, batch cancelled");
    AppendYmodemCancel(r.Io.Out);
    Emit(r, EventKind::Ended, 0, FileEnd::Refused);
    Finish(r, SessionEnd::Failed);
    return;
  }
  r.FileOpen = true;
  r.Size = header.File.Bytes;
  r.Stored = 0;
  r.Io.FileOffset = 0;
  r.Expected = 1;
  r.FirstData = true;
  r.EotSeen = false;
  r.State = Phase::WaitData;
  Put(r, kAck);
  Request(r, now);
  Emit(r, EventKind::Started, 0);
}

void TakeData(YmodemReceiver& r, const YmodemBlock& block, std::int64_t now) {
  r.EotSeen = false;
  if (block.Number == static_cast<std::uint8_t>(r.Expected - 1)) {
    // Our ACK was lost: the same block again. A second copy of block 0
    // also means our request for the data was not heard.
    if (r.Tries >= kYmodemReceiveTries) {
      GiveUp(r, GiveUpReason::RepeatedFrame, "the same block over and over");
      return;
    }
    ++r.Tries;
    Put(r, kAck);
    if (r.FirstData) Put(r, r.Check == YmodemCheck::Crc16 ? kRequestCrc : kNak);
    r.TimerAt = now + WaitInterval(r);
    return;
  }
  if (block.Number != r.Expected) {
    GiveUp(r, GiveUpReason::OutOfSequence,
           "block " + std::to_string(block.Number) + " came instead of " +
               std::to_string(r.Expected));
    return;
  }
  std::size_t keep = block.Size;
  if (r.Size != kUnknownSize) {
    keep = static_cast<std::size_t>(
        std::min<std::uint64_t>(keep, r.Size - r.Stored));
  }
  if (keep > 0 && !r.Sink->Write(block.Data, keep)) {
    GiveUp(r, GiveUpReason::SinkFailed, "cannot store the file");
    return;
  }
  r.Stored += keep;
  r.Io.FileOffset = r.Stored;
  // Blocks past the announced size (a file of 0 bytes has only those)
  // carry nothing new.
  NoteNewData(r.Io, keep, now);
  ++r.Expected;
  r.FirstData = false;
  Put(r, kAck);
  r.Tries = 1;
  r.TimerAt = now + WaitInterval(r);
  Emit(r, EventKind::Progress, r.Stored);
}

// Drops input until the line is quiet, then asks again (see Retry).
void StartPurge(YmodemReceiver& r, bool looksReal, std::int64_t now) {
  r.Purging = true;
  r.PurgeLooksReal = looksReal;
  r.PurgeLimitAt = now + kYmodemBlockWaitMillis;
  r.TimerAt = now + kYmodemQuietMillis;
}

// `more`: bytes follow the frame in the same input. A sender that waits
// for our answer sends nothing behind a block, so they mean the frame was
// cut in the wrong place (a byte doubled or inserted) and its check may
// have passed by chance: it is treated as damaged.
// The sender's cancel, seen as two CAN between frames or as a run of
// them where a frame failed.
void PeerCancelled(YmodemReceiver& r) {
  AddNotice(r.Io, NoticeKind::PeerCancelled,
            "YMODEM receive: the sender cancelled");
  r.Fill = 0;
  r.Purging = false;
  AbandonFile(r, FileEnd::CutShort);
  Finish(r, SessionEnd::PeerCancelled);
}

void TakeFrame(YmodemReceiver& r, bool more, std::int64_t now) {
  YmodemBlock block;
  const BlockStatus status =
      DecodeYmodemBlock(r.Frame.data(), r.Fill, r.Check, block);
  r.Fill = 0;
  if (status != BlockStatus::Good || more) {
    if (r.CanRunSeen) {
      PeerCancelled(r);
      return;
    }
    StartPurge(r, NumberLooksReal(r, r.Frame[1], r.Frame[2]), now);
    return;
  }
  // A good block's CAN bytes were data.
  r.CanRun = 0;
  r.CanRunSeen = false;
  if (r.State == Phase::WaitHeader) {
    TakeHeader(r, block, now);
  } else {
    TakeData(r, block, now);
  }
}

void FinishFile(YmodemReceiver& r, std::int64_t now) {
  r.FileOpen = false;
  NoteFileDone(r.Io, now);
  const bool whole = r.Size == kUnknownSize || r.Stored >= r.Size;
  if (!whole || !r.Sink->End(true)) {
    // Short of its announced size, or not kept: the EOT is never ACKed,
    // so the sender does not take the file as delivered; YMODEM can only
    // cancel.
    if (!whole) r.Sink->End(false);
    r.Io.Reason = GiveUpReason::SinkFailed;
    AddNotice(r.Io, NoticeKind::FileProblem,
              whole ? std::string("YMODEM receive: the file could not be kept")
                    : "YMODEM receive: file ended after " +
                          std::to_string(r.Stored) + " of " +
                          std::to_string(r.Size) + " bytes");
    AppendYmodemCancel(r.Io.Out);
    Emit(r, EventKind::Ended, r.Stored, FileEnd::Failed);
    Finish(r, SessionEnd::Failed);
    return;
  }
  Emit(r, EventKind::Ended, r.Stored, FileEnd::Delivered);
  Put(r, kAck);
  r.State = Phase::WaitHeader;
  r.Expected = 0;
  r.FirstData = false;
  r.EotSeen = false;
  Request(r, now);
}

void TakeEot(YmodemReceiver& r, std::int64_t now) {
  if (r.State == Phase::WaitHeader) {
    // The sender missed the ACK of its last EOT; before any file an EOT
    // is noise.
    if (r.FileCount == 0) return;
    if (r.Tries >= kYmodemReceiveTries) {
      GiveUp(r, GiveUpReason::RepeatedFrame, "the same EOT over and over");
      return;
    }
    ++r.Tries;
    Put(r, kAck);
    Put(r, r.Check == YmodemCheck::Crc16 ? kRequestCrc : kNak);
    r.TimerAt = now + WaitInterval(r);
    return;
  }
  if (!r.EotSeen) {
    // A lone EOT may be noise: only one that comes again ends the file.
    r.EotSeen = true;
    Put(r, kNak);
    r.TimerAt = now + WaitInterval(r);
    return;
  }
  // Before our NAK has left, the sender cannot have answered it.
  if (!AllSent(r.Io)) return;
  FinishFile(r, now);
}

void OnByte(YmodemReceiver& r, std::uint8_t byte, bool more, std::int64_t now) {
  r.CanRun = byte == kCan ? r.CanRun + 1 : 0;
  if (r.CanRun >= kYmodemCancelRun) r.CanRunSeen = true;
  if (r.Purging && r.CanRunSeen) {
    PeerCancelled(r);
    return;
  }
  if (r.Purging) {
    r.TimerAt = std::min(now + kYmodemQuietMillis, r.PurgeLimitAt);
    return;
  }
  if (r.Fill > 0) {
    r.Frame[r.Fill++] = byte;
    r.TimerAt = now + kYmodemQuietMillis;
    if (r.Fill == r.Need) TakeFrame(r, more, now);
    return;
  }
  if (byte == kCan) {
    if (r.LastWasCan) {
      PeerCancelled(r);
      return;
    }
    r.LastWasCan = true;
    return;
  }
  r.LastWasCan = false;
  if (byte == kSoh || byte == kStx) {
    r.Frame[0] = byte;
    r.Fill = 1;
    r.CanRunSeen = false;
    r.Need = YmodemFrameSize(byte, r.Check);
    r.TimerAt = now + kYmodemQuietMillis;
  } else if (byte == kEot) {
    TakeEot(r, now);
  } else {
    // Noise where a block should start: most likely a block whose start
    // byte was hit, and its data must not be read as EOT or CAN bytes.
    StartPurge(r, false, now);
  }
}

}  // namespace

void InitYmodemReceiver(YmodemReceiver& receiver, FileSink* sink) {
  receiver = YmodemReceiver{};
  receiver.Sink = sink;
}

void Start(YmodemReceiver& receiver, std::int64_t nowMillis) {
  receiver.State = Phase::WaitHeader;
  receiver.Io.AdvancedAt = nowMillis;
  Request(receiver, nowMillis);
}

void Input(YmodemReceiver& receiver, const std::uint8_t* data, std::size_t size,
           std::int64_t nowMillis) {
  for (std::size_t i = 0; i < size; ++i) {
    if (receiver.State == Phase::Done) return;
    OnByte(receiver, data[i], i + 1 < size, nowMillis);
  }
}

void Tick(YmodemReceiver& receiver, std::int64_t nowMillis) {
  if (receiver.State == Phase::Done || nowMillis < receiver.TimerAt) {
    return;
  }
  if (receiver.Fill > 0 && receiver.CanRunSeen) {
    PeerCancelled(receiver);  // a sender that stopped mid-block
    return;
  }
  if (receiver.Fill > 0) {
    // The rest of the frame never came: the line has been quiet.
    const bool looksReal =
        receiver.Fill >= 3 &&
        NumberLooksReal(receiver, receiver.Frame[1], receiver.Frame[2]);
    receiver.Fill = 0;
    Retry(receiver, looksReal, nowMillis);
    return;
  }
  // A timer runs from when our last bytes left, not from when we made them.
  if (!AllSent(receiver.Io) && !receiver.Purging) {
    receiver.TimerAt = nowMillis + WaitInterval(receiver);
    return;
  }
  if (receiver.Purging) {
    receiver.Purging = false;
    Retry(receiver, receiver.PurgeLooksReal, nowMillis);
    return;
  }
  Retry(receiver, false, nowMillis);
}

void Produce(YmodemReceiver& receiver, std::size_t room,
             std::int64_t nowMillis) {
  (void)receiver;
  (void)room;
  (void)nowMillis;
}

void Cancel(YmodemReceiver& receiver, std::int64_t nowMillis) {
  (void)nowMillis;
  if (receiver.State == Phase::Done) return;
  AppendYmodemCancel(receiver.Io.Out);
  AbandonFile(receiver, FileEnd::CutShort);
  Finish(receiver, SessionEnd::WeCancelled);
}

std::int64_t Deadline(const YmodemReceiver& receiver) {
  return receiver.State == Phase::Done ? kNever : receiver.TimerAt;
}

}  // namespace vizave
