// zmodem_send.cc - the ZMODEM sender's states and answers.
//
// Headers go out from Start, Input and Tick; file data only from Produce.
// Every wait has one timer (Timeout): the request is sent again every
// kRetryMillis and the session given up after kMaxTries sends. A ZRPOS
// moves the data back to the offset asked for and shrinks the subpackets;
// a run of ZRPOS at one offset with no acknowledgement past it fails the
// file. A file that fails mid-stream ends the session (cancel sequence):
// ZMODEM has no way for a sender to drop one file and go on.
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

using Phase = ZmodemSender::Phase;

std::uint64_t FileBytes(const ZmodemSender& s) {
  return s.Files[s.Index].Bytes;
}

void Emit(ZmodemSender& s, EventKind kind, std::uint64_t bytes,
          FileEnd end = FileEnd::Failed) {
  AddEvent(s.Io, kind, s.Index, bytes, end);
}

void Arm(ZmodemSender& s, std::int64_t now) { s.Timeout = now + kRetryMillis; }

void SendHex(ZmodemSender& s, const ZmodemHeader& header) {
  AppendHexHeader(s.Io.Out, s.Encoder, header);
}

void SendBinary(ZmodemSender& s, const ZmodemHeader& header) {
  AppendBinaryHeader(s.Io.Out, s.Encoder, header, s.Crc32);
}

void SendFileHeader(ZmodemSender& s) {
  const OutgoingFile& file = s.Files[s.Index];
  std::uint64_t bytesLeft = 0;
  for (std::size_t i = s.Index; i < s.Files.size(); ++i) {
    bytesLeft += s.Files[i].Bytes;
  }
  char info[128];
  const int length = std::snprintf(
      info, sizeof info, "%llu %llo %lo 0 %zu %llu",
      static_cast<unsigned long long>(file.Bytes),
      static_cast<unsigned long long>(
          std::max<std::int64_t>(file.ModifiedSeconds, 0)),
      static_cast<unsigned long>(file.Mode), s.Files.size() - s.Index,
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
  for (; s.Index < s.Files.size(); ++s.Index) {
    if (s.Files[s.Index].Bytes > kMaxFileBytes || !s.Source->Open(s.Index)) {
      Emit(s, EventKind::Ended, 0, FileEnd::Failed);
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
    s.RposRepeats = 0;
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
  ++s.Index;
}

void Finish(ZmodemSender& s, SessionEnd end) {
  s.Io.End = end;
  s.State = Phase::Done;
  s.Timeout = kNever;
}

void GiveUp(ZmodemSender& s) {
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
  s.Tries = 1;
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
  s.Timeout = kNever;
}

void AnswerCrc(ZmodemSender& s, const ZmodemHeader& header) {
  std::uint64_t count = ZPosition(header);
  if (count == 0 || count > FileBytes(s)) count = FileBytes(s);
  std::uint32_t reg = kCrc32Start;
  for (std::uint64_t at = 0; at < count;) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(s.Buffer.size(), count - at));
    const long got = s.Source->Read(at, s.Buffer.data(), want);
    if (got <= 0) {
      GiveUp(s);
      return;
    }
    reg = Crc32Update(reg, s.Buffer.data(), static_cast<std::size_t>(got));
    at += static_cast<std::uint64_t>(got);
  }
  SendHex(s, ZHeaderAt(kZCrc, ~reg));
}

void OnZrpos(ZmodemSender& s, std::uint64_t position, std::int64_t now) {
  if (position > FileBytes(s)) return;  // not a place in this file
  if (s.State == Phase::Offered) {
    Emit(s, EventKind::Started, position);
    s.Block = s.MaxBlock;
    s.CleanBytes = 0;
    s.RposRepeats = 0;
    s.Acked = position;
    s.Tries = 0;
    s.Io.AdvancedAt = now;
    StartData(s, position, now);
    return;
  }
  if (s.RposRepeats > 0 && position == s.RposAt) {
    if (++s.RposRepeats > kMaxRposRepeats) {
      GiveUp(s);
      return;
    }
  } else {
    s.RposAt = position;
    s.RposRepeats = 1;
  }
  if (position > s.Acked) s.Io.AdvancedAt = now;
  s.Acked = position;
  s.CleanBytes = 0;
  // Everything queued past the error is stale: the receiver waits for our
  // next header and counts what comes before it as garbage.
  s.Io.Out.clear();
  s.Io.DropUnsent = true;
  s.Block =
      s.Block > kErrorBlock ? kErrorBlock : std::max(kMinBlock, s.Block / 2);
  StartData(s, position, now);
}

void OnZack(ZmodemSender& s, std::uint64_t position, std::int64_t now) {
  if (position > s.Acked && position <= s.Position) {
    s.CleanBytes += position - s.Acked;
    s.Acked = position;
    Emit(s, EventKind::Progress, position);
    s.Io.AdvancedAt = now;
    s.RposRepeats = 0;
    s.Tries = 0;
    if (s.State == Phase::Sending) s.Timeout = kNever;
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
  s.Io.AdvancedAt = now;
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
        s.Io.AdvancedAt = now;
        EndFile(s, FileEnd::Refused, 0);
        NextFile(s, now);
      } else if (type == kZCrc) {
        s.Io.AdvancedAt = now;
        Arm(s, now);
        AnswerCrc(s, header);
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
        s.Io.AdvancedAt = now;
        EndFile(s, FileEnd::Refused, s.Acked);
        NextFile(s, now);
      } else if (type == kZRInit && s.State == Phase::Eof) {
        s.Io.AdvancedAt = now;
        EndFile(s, FileEnd::Delivered, FileBytes(s));
        NextFile(s, now);
      } else if (type == kZNak && s.State == Phase::Eof) {
        SendEof(s, now);
      }
      break;
    case Phase::Fin:
      if (type == kZFin) {
        s.Io.Out += "OO";
        s.Io.AdvancedAt = now;
        Finish(s, s.Aborted ? SessionEnd::Failed : SessionEnd::Complete);
      } else if (type == kZNak) {
        SendHex(s, ZHeaderAt(kZFin, 0));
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

void InitZmodemSender(ZmodemSender& sender, std::vector<OutgoingFile> files,
                      FileSource* source, std::size_t maxBlock) {
  sender = ZmodemSender();
  sender.Files = std::move(files);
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
  if (s.State == Phase::Done || nowMillis < s.Timeout) return;
  const int limit = s.State == Phase::Fin ? kFinTries : kMaxTries;
  if (s.Tries >= limit) {
    GiveUp(s);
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
      SendBinary(s, ZHeaderAt(kZEof, static_cast<std::uint32_t>(FileBytes(s))));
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
      if (s.Timeout == kNever) Arm(s, nowMillis);
      return;
    }
    const std::size_t left = room - (s.Io.Out.size() - start);
    length = std::min(length, std::max(left, kRoomFloor));
    const long got = s.Source->Read(s.Position, s.Buffer.data(), length);
    if (got <= 0) {  // a read error, or the file is shorter than it was
      GiveUp(s);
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
  return sender.State == Phase::Done ? kNever : sender.Timeout;
}

}  // namespace vizave
