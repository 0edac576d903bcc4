// zmodem_send.cc - the ZMODEM sender's states and answers.
//
// Headers go out from Start, Input and Tick; file data only from Produce.
// Every wait has one timer (TimerAt): the request is sent again every
// kRetryMillis and the session given up after kMaxTries sends. A ZRPOS
// moves the data back to the offset asked for and shrinks the subpackets;
// the first subpacket after it asks for a ZACK (ZCRCW), and streaming goes
// on only once that comes, so that a receiver still wading through what
// was in flight, or asking again for the same offset, costs us one small
// subpacket, not a stream. A run of ZRPOS with nothing new acknowledged
// between, at whatever offsets, fails the file. A ZEOF unanswered twice
// sends the data again from the last offset the receiver named: one that
// lost our data and its own ZRPOS waits for data, not for another ZEOF. A ZCRC
// request is worked a slice per Tick, once per file, so that no request makes
// the line wait. A file that fails mid-stream ends the session (cancel
// sequence): ZMODEM has no way for a sender to drop one file and go on.
#include "protocol/zmodem_send.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "protocol/crc.h"

namespace vizave {
namespace {

constexpr std::int64_t kRetryMillis = 10000;
constexpr int kMaxTries = 10;
constexpr int kFinTries = 3;
constexpr int kMaxRposRepeats = 10;
constexpr std::size_t kErrorBlock = 1024;
constexpr std::size_t kMinBlock = 128;
constexpr std::size_t kRoomFloor = 256;
constexpr std::uint64_t kMaxFileBytes = 0xFFFFFFFFu;
/// How much of a file one Tick reads for a ZCRC answer.
constexpr std::uint64_t kCrcSliceBytes = std::uint64_t{1} << 20;

using Phase = ZmodemSender::Phase;

std::uint64_t FileBytes(const ZmodemSender& s) { return s.File.Bytes; }

void Emit(ZmodemSender& s, EventKind kind, std::uint64_t bytes,
          FileEnd end = FileEnd::Failed) {
  AddEvent(s.Io, kind, s.Index, bytes, end);
}

void Arm(ZmodemSender& s, std::int64_t now) { s.TimerAt = now + kRetryMillis; }

void SendHex(ZmodemSender& s, const ZmodemHeader& header) {
  AppendHexHeader(s.Io.Out, s.Encoder, header);
}

void SendBinary(ZmodemSender& s, const ZmodemHeader& header) {
  AppendBinaryHeader(s.Io.Out, s.Encoder, header, s.Crc32);
}

void SendFileHeader(ZmodemSender& s) {
  const OutgoingFile& file = s.File;
  // What is left as counted before the session, this file included: never
  // less than this file (the list may have changed since the count).
  const BatchCount count = s.Source->Count();
  const std::uint64_t filesLeft =
      count.Files > s.Index ? count.Files - s.Index : 1;
  const std::uint64_t bytesLeft =
      std::max(count.Bytes > s.BytesBefore ? count.Bytes - s.BytesBefore : 0,
               file.Bytes);
  char info[128];
  const int length =
      std::snprintf(info, sizeof info, "%llu %llo %lo 0 %llu %llu",
                    static_cast<unsigned long long>(file.Bytes),
                    static_cast<unsigned long long>(
                        std::max<std::int64_t>(file.ModifiedSeconds, 0)),
                    static_cast<unsigned long>(file.Mode),
                    static_cast<unsigned long long>(filesLeft),
                    static_cast<unsigned long long>(bytesLeft));
  std::string data = file.Name.substr(0, file.Name.find('\0'));
  data.push_back('\0');
  data.append(info, static_cast<std::size_t>(std::max(length, 0)));
  data.push_back('\0');
  SendBinary(s, ZHeaderFlags(kZFile, kZCBin));
  AppendSubpacket(s.Io.Out, s.Encoder,
                  reinterpret_cast<const std::uint8_t*>(data.data()),
                  data.size(), kZCrcW, s.Crc32);
}

void SendFin(ZmodemSender& s, std::int64_t now) {
  SendHex(s, ZHeaderAt(kZFin, 0));
  s.State = Phase::Fin;
  s.Tries = 1;
  Arm(s, now);
}

void NextFile(ZmodemSender& s, std::int64_t now) {
  while (s.Source->Next(s.File)) {
    s.Index = s.Given++;
    if (s.File.Bytes > kMaxFileBytes || !s.Source->Open(s.Index)) {
      Emit(s, EventKind::Ended, 0, FileEnd::Failed);
      s.BytesBefore += s.File.Bytes;
      continue;
    }
    FileEvent offered;
    offered.Index = s.Index;
    offered.Bytes = FileBytes(s);
    s.Io.Events.push_back(offered);
    s.FileOpen = true;
    s.Io.FileOffset = 0;
    s.Position = 0;
    s.Acked = 0;
    s.AckedMost = 0;
    s.Repositions = 0;
    s.Resync = false;
    s.CrcAsked = false;
    s.CrcWorking = false;
    SendFileHeader(s);
    s.State = Phase::Offered;
    s.Tries = 1;
    Arm(s, now);
    return;
  }
  SendFin(s, now);
}

void EndFile(ZmodemSender& s, FileEnd end, std::uint64_t bytes) {
  Emit(s, EventKind::Ended, bytes, end);
  s.Source->Close();
  s.FileOpen = false;
  s.BytesBefore += s.File.Bytes;
}

void Finish(ZmodemSender& s, SessionEnd end) {
  s.Io.End = end;
  s.State = Phase::Done;
  s.TimerAt = kNever;
}

void GiveUp(ZmodemSender& s, GiveUpReason reason) {
  NoteGiveUp(s.Io, reason, "ZMODEM send");
  if (s.FileOpen) EndFile(s, FileEnd::Failed, s.Acked);
  AppendCancel(s.Io.Out);
  Finish(s, SessionEnd::Failed);
}

// Ends an open data frame, so that the receiver reads what follows as a
// header whatever it was doing.
void CloseFrame(ZmodemSender& s) {
  if (!s.FrameOpen) return;
  AppendSubpacket(s.Io.Out, s.Encoder, nullptr, 0, kZCrcE, s.Crc32);
  s.FrameOpen = false;
}

void SendEof(ZmodemSender& s, std::int64_t now) {
  SendBinary(s, ZHeaderAt(kZEof, static_cast<std::uint32_t>(FileBytes(s))));
  s.State = Phase::Eof;
  s.Tries = std::max(s.Tries, 1);  // a resend from Tick keeps its count
  Arm(s, now);
}

// A new data frame at `position` (or the ZEOF, at the file's end).
void StartData(ZmodemSender& s, std::uint64_t position, std::int64_t now) {
  CloseFrame(s);
  s.Position = position;
  s.FrameStart = position;
  s.NextQuery = position + kZStreamAckEvery;
  s.Io.FileOffset = position;
  if (position >= FileBytes(s)) {
    // Nothing left to send (an empty file, a resume at its end): some
    // receivers (zmodem.js) take a ZEOF only after a data frame, so an
    // empty one goes first, as it would from a sender that streamed.
    SendBinary(s, ZHeaderAt(kZData, static_cast<std::uint32_t>(position)));
    s.FrameOpen = true;
    CloseFrame(s);
    SendEof(s, now);
    return;
  }
  SendBinary(s, ZHeaderAt(kZData, static_cast<std::uint32_t>(position)));
  s.FrameOpen = true;
  s.State = Phase::Sending;
  s.TimerAt = kNever;
}

// The receiver asks for the CRC of the file's first n bytes (all of it
// for 0). The first request of a file starts the work (CrcSlice); the same
// request again while it runs waits for it, and after it gets the same
// answer. One for another count is declined: unanswered, so that no
// caller makes us read a file more than once.
void OnCrcRequest(ZmodemSender& s, const ZmodemHeader& header,
                  std::int64_t now) {
  std::uint64_t count = ZPosition(header);
  if (count == 0 || count > FileBytes(s)) count = FileBytes(s);
  if (!s.CrcAsked) {
    Arm(s, now);  // the offer was heard: its retry waits again
    s.CrcAsked = true;
    s.CrcWorking = true;
    s.CrcBytes = count;
    s.CrcAt = 0;
    s.CrcValue = kCrc32Start;
    return;
  }
  if (!s.CrcWorking && count == s.CrcBytes) {
    SendHex(s, ZHeaderAt(kZCrc, s.CrcValue));
  }
}

// Reads and checksums the next slice of a ZCRC request; the answer once
// it is done.
void CrcSlice(ZmodemSender& s) {
  const std::uint64_t end =
      std::min<std::uint64_t>(s.CrcBytes, s.CrcAt + kCrcSliceBytes);
  while (s.CrcAt < end) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(s.Buffer.size(), end - s.CrcAt));
    const long got = s.Source->Read(s.CrcAt, s.Buffer.data(), want);
    if (got <= 0) {
      s.CrcWorking = false;
      GiveUp(s, GiveUpReason::SourceFailed);
      return;
    }
    s.CrcValue =
        Crc32Update(s.CrcValue, s.Buffer.data(), static_cast<std::size_t>(got));
    s.CrcAt += static_cast<std::uint64_t>(got);
  }
  if (s.CrcAt < s.CrcBytes) return;
  s.CrcWorking = false;
  s.CrcValue = ~s.CrcValue;
  if (s.State == Phase::Offered) SendHex(s, ZHeaderAt(kZCrc, s.CrcValue));
}

// The receiver says it has `position` bytes: what lies past the most it
// ever said is new data, and the repositions start counting afresh.
void NoteHeld(ZmodemSender& s, std::uint64_t position, std::int64_t now) {
  if (position <= s.AckedMost) return;
  NoteNewData(s.Io, position - s.AckedMost, now);
  s.AckedMost = position;
  s.Repositions = 0;
}

void OnZrpos(ZmodemSender& s, std::uint64_t position, std::int64_t now) {
  if (position > FileBytes(s)) return;  // not a place in this file
  if (s.State == Phase::Offered) {
    Emit(s, EventKind::Started, position);
    s.Block = s.MaxBlock;
    s.CleanBytes = 0;
    s.Repositions = 0;
    s.Acked = position;
    s.AckedMost = position;
    s.Tries = 0;
    StartData(s, position, now);
    return;
  }
  NoteHeld(s, position, now);
  // Repositions are bounded across all offsets: a receiver that sends us
  // between two places streams the same data again and again.
  if (++s.Repositions > kMaxRposRepeats) {
    GiveUp(s, GiveUpReason::RepositionStorm);
    return;
  }
  s.Acked = position;
  s.CleanBytes = 0;
  // Everything queued past the error is stale: the receiver waits for our
  // next header and counts what comes before it as garbage.
  s.Io.Out.clear();
  s.Io.DropUnsent = true;
  // Subpackets of 1 KiB after an error, not smaller: rz gives up on a line
  // that garbles now and then far more often when it is sent subpackets of
  // a few hundred bytes (measured: 4 of 480 downloads at 1e-4 flips
  // against none of 720).
  s.Block = std::min(s.Block, kErrorBlock);
  StartData(s, position, now);
  s.Resync = true;
}

void OnZack(ZmodemSender& s, std::uint64_t position, std::int64_t now) {
  if (position > s.Acked && position <= s.Position) {
    s.CleanBytes += position - s.Acked;
    s.Acked = position;
    Emit(s, EventKind::Progress, position);
    NoteHeld(s, position, now);
    s.Tries = 0;
    if (s.State == Phase::Sending) s.TimerAt = kNever;
    if (s.CleanBytes >= 32 * s.Block && s.Block < s.MaxBlock) {
      s.Block = std::min(s.MaxBlock, s.Block * 2);
      s.CleanBytes = 0;
    }
  }
  if (s.State == Phase::WaitAck && position == s.Position) {
    StartData(s, s.Position, now);
  }
}

void OnReceiverInit(ZmodemSender& s, const ZmodemHeader& header,
                    std::int64_t now) {
  const std::uint8_t flags = ZF0(header);
  s.Crc32 = (flags & kCanFc32) != 0;
  s.FullDuplex = (flags & kCanFdx) != 0;
  s.Encoder.EscapeControls = (flags & kEscCtl) != 0;
  s.ReceiverBuffer = std::uint32_t(header.P[0]) | std::uint32_t(header.P[1])
                                                      << 8;
  NextFile(s, now);
}

void OnHeader(ZmodemSender& s, const ZmodemHeader& header, std::int64_t now) {
  const std::uint8_t type = header.Type;
  if (type == kZChallenge) {
    ZmodemHeader answer = header;
    answer.Type = kZAck;
    SendHex(s, answer);
    return;
  }
  switch (s.State) {
    case Phase::Init:
      if (type == kZRInit) OnReceiverInit(s, header, now);
      return;
    case Phase::Offered:
      if (type == kZRPos) {
        OnZrpos(s, ZPosition(header), now);
      } else if (type == kZSkip) {
        EndFile(s, FileEnd::Refused, 0);
        NextFile(s, now);
      } else if (type == kZCrc) {
        OnCrcRequest(s, header, now);
      } else if (type == kZNak) {
        SendFileHeader(s);
      }
      break;
    case Phase::Sending:
    case Phase::WaitAck:
    case Phase::Eof:
      if (type == kZRPos) {
        OnZrpos(s, ZPosition(header), now);
      } else if (type == kZAck) {
        OnZack(s, ZPosition(header), now);
      } else if (type == kZSkip) {
        CloseFrame(s);
        EndFile(s, FileEnd::Refused, s.Acked);
        NextFile(s, now);
      } else if (type == kZRInit && s.State == Phase::Eof) {
        NoteHeld(s, FileBytes(s), now);
        NoteFileDone(s.Io, now);
        EndFile(s, FileEnd::Delivered, FileBytes(s));
        NextFile(s, now);
      } else if (type == kZNak && s.State == Phase::Eof) {
        SendEof(s, now);
      }
      break;
    case Phase::Fin:
      if (type == kZFin) {
        s.Io.Out += "OO";
        Finish(s, s.Aborted ? SessionEnd::Failed : SessionEnd::Complete);
      } else if ((type == kZNak || type == kZRInit) && s.Tries < kFinTries) {
        // Our ZFIN came garbled: rz says ZRINIT again, others ZNAK. It
        // goes again at once, a few times at most.
        ++s.Tries;
        SendHex(s, ZHeaderAt(kZFin, 0));
        Arm(s, now);
      }
      return;
    case Phase::Done:
      return;
  }
  if ((type == kZFErr || type == kZAbort) && s.FileOpen) {
    CloseFrame(s);
    EndFile(s, FileEnd::Failed, s.Acked);
    s.Aborted = true;
    SendFin(s, now);
  }
}

// Streaming: how much the next subpacket may carry, 0 when the window is
// full.
std::size_t NextLength(const ZmodemSender& s) {
  std::uint64_t length =
      std::min<std::uint64_t>(s.Block, FileBytes(s) - s.Position);
  if (s.ReceiverBuffer > 0) {
    length = std::min<std::uint64_t>(
        length, s.FrameStart + s.ReceiverBuffer - s.Position);
  } else if (s.FullDuplex && s.Position - s.Acked >= kZStreamWindow) {
    return 0;
  }
  return static_cast<std::size_t>(length);
}

std::uint8_t FrameEndFor(ZmodemSender& s, std::uint64_t end) {
  if (end >= FileBytes(s)) return kZCrcE;
  if (std::exchange(s.Resync, false)) return kZCrcW;
  if (s.ReceiverBuffer > 0) {
    return end - s.FrameStart >= s.ReceiverBuffer ? kZCrcW : kZCrcG;
  }
  if (!s.FullDuplex) return kZCrcW;
  if (end >= s.NextQuery) {
    s.NextQuery = end + kZStreamAckEvery;
    return kZCrcQ;
  }
  return kZCrcG;
}

}  // namespace

void InitZmodemSender(ZmodemSender& sender, FileSource* source,
                      std::size_t maxBlock) {
  sender = ZmodemSender();
  sender.Source = source;
  sender.MaxBlock = std::clamp<std::size_t>(maxBlock, kMinBlock, 16384);
  sender.Block = sender.MaxBlock;
  sender.Buffer.resize(sender.MaxBlock);
}

void Start(ZmodemSender& sender, std::int64_t nowMillis) {
  sender.Io.AdvancedAt = nowMillis;
  sender.Io.Out += "rz\r";
  SendHex(sender, ZHeaderAt(kZRqInit, 0));
  sender.State = Phase::Init;
  sender.Tries = 1;
  Arm(sender, nowMillis);
}

void Input(ZmodemSender& sender, const std::uint8_t* data, std::size_t size,
           std::int64_t nowMillis) {
  for (std::size_t i = 0; i < size && sender.State != Phase::Done; ++i) {
    const ZRead read = ZReadByte(sender.Reader, data[i]);
    if (read == ZRead::Cancelled) {
      if (sender.FileOpen) EndFile(sender, FileEnd::CutShort, sender.Acked);
      Finish(sender, SessionEnd::PeerCancelled);
    } else if (read == ZRead::Header) {
      OnHeader(sender, sender.Reader.Header, nowMillis);
    }
  }
}

void Tick(ZmodemSender& sender, std::int64_t nowMillis) {
  ZmodemSender& s = sender;
  if (s.CrcWorking) {
    // Only an offer still open waits for the answer.
    if (s.State == Phase::Offered) {
      CrcSlice(s);
    } else {
      s.CrcWorking = false;
    }
  }
  if (s.State == Phase::Done || nowMillis < s.TimerAt) return;
  const int limit = s.State == Phase::Fin ? kFinTries : kMaxTries;
  if (s.Tries >= limit) {
    GiveUp(s, GiveUpReason::NoAnswer);
    return;
  }
  ++s.Tries;
  Arm(s, nowMillis);
  switch (s.State) {
    case Phase::Init:
      SendHex(s, ZHeaderAt(kZRqInit, 0));
      break;
    case Phase::Offered:
      SendFileHeader(s);
      break;
    case Phase::Sending:
    case Phase::WaitAck:
      StartData(s, s.Acked, nowMillis);
      break;
    case Phase::Eof:
      if (s.Tries > 2) {
        StartData(s, s.Acked, nowMillis);
      } else {
        SendBinary(s,
                   ZHeaderAt(kZEof, static_cast<std::uint32_t>(FileBytes(s))));
      }
      break;
    case Phase::Fin:
      SendHex(s, ZHeaderAt(kZFin, 0));
      break;
    case Phase::Done:
      break;
  }
}

void Produce(ZmodemSender& sender, std::size_t room, std::int64_t nowMillis) {
  ZmodemSender& s = sender;
  const std::size_t start = s.Io.Out.size();
  while (s.State == Phase::Sending && s.Io.Out.size() - start < room) {
    std::size_t length = NextLength(s);
    if (length == 0) {
      if (s.TimerAt == kNever) Arm(s, nowMillis);
      return;
    }
    const std::size_t left = room - (s.Io.Out.size() - start);
    length = std::min(length, std::max(left, kRoomFloor));
    const long got = s.Source->Read(s.Position, s.Buffer.data(), length);
    if (got <= 0) {  // a read error, or the file is shorter than it was
      GiveUp(s, GiveUpReason::SourceFailed);
      return;
    }
    const auto taken = static_cast<std::size_t>(got);
    const std::uint8_t frameEnd = FrameEndFor(s, s.Position + taken);
    AppendSubpacket(s.Io.Out, s.Encoder, s.Buffer.data(), taken, frameEnd,
                    s.Crc32);
    s.Position += taken;
    s.Io.FileOffset = s.Position;
    if (frameEnd == kZCrcE) {
      s.FrameOpen = false;
      SendEof(s, nowMillis);
    } else if (frameEnd == kZCrcW) {
      s.FrameOpen = false;
      s.State = Phase::WaitAck;
      Arm(s, nowMillis);
    }
  }
}

void Cancel(ZmodemSender& sender, std::int64_t nowMillis) {
  (void)nowMillis;
  if (sender.State == Phase::Done) return;
  sender.Io.Out.clear();
  AppendCancel(sender.Io.Out);
  if (sender.FileOpen) EndFile(sender, FileEnd::CutShort, sender.Acked);
  Finish(sender, SessionEnd::WeCancelled);
}

std::int64_t Deadline(const ZmodemSender& sender) {
  if (sender.State == Phase::Done) return kNever;
  // A ZCRC answer in the works: its next slice at once.
  return sender.CrcWorking ? 0 : sender.TimerAt;
}

}  // namespace vizave
