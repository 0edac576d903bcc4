// zmodem_receive.cc - the ZMODEM receiver's states and answers.
//
// Only data that is good and at our own length reaches the sink; anything
// else (a wrong ZDATA offset, a bad CRC, a garbled header in the data) is
// answered with ZRPOS at that length and the rest dropped until the next
// header. All answers are hex headers. Every wait has one timer: the
// request is sent again every kRetryMillis and the session given up after
// kMaxTries sends.
#include "protocol/zmodem_receive.h"

#include <string_view>
#include <utility>

namespace vizave {
namespace {

constexpr std::int64_t kRetryMillis = 10000;
constexpr std::int64_t kFinLingerMillis = 2000;
constexpr int kMaxTries = 10;
constexpr int kAbortTries = 3;
constexpr int kMaxErrors = 20;
constexpr std::uint8_t kNone = 0xFF;
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;

using Phase = ZmodemReceiver::Phase;

void Emit(ZmodemReceiver& r, EventKind kind, std::uint64_t bytes,
          FileEnd end = FileEnd::Failed) {
  AddEvent(r.Io, kind, r.FileCount, bytes, end);
}

void Arm(ZmodemReceiver& r, std::int64_t now) {
  r.TimerAt = now + kRetryMillis;
}

void Send(ZmodemReceiver& r, const ZmodemHeader& header) {
  AppendHexHeader(r.Io.Out, r.Encoder, header);
  r.LastSent = header;
}

void SendInit(ZmodemReceiver& r) {
  Send(r, ZHeaderFlags(kZRInit, kCanFdx | kCanOvio | kCanFc32));
}

void Finish(ZmodemReceiver& r, SessionEnd end) {
  r.Io.End = end;
  r.State = Phase::Done;
  r.TimerAt = kNever;
}

// Ends the open file: the sink's End, then the event. A file the sink
// could not keep ends Failed; the end it had is returned.
FileEnd EndFile(ZmodemReceiver& r, FileEnd end) {
  const bool closed = r.Sink->End(end == FileEnd::Delivered);
  if (end == FileEnd::Delivered && !closed) end = FileEnd::Failed;
  Emit(r, EventKind::Ended, r.Stored, end);
  r.FileOpen = false;
  ++r.FileCount;
  return end;
}

void WaitForFile(ZmodemReceiver& r, std::int64_t now) {
  SendInit(r);
  r.State = Phase::WaitFile;
  r.Tries = 1;
  Arm(r, now);
}

void GiveUp(ZmodemReceiver& r, GiveUpReason reason) {
  NoteGiveUp(r.Io, reason, "ZMODEM receive");
  if (r.FileOpen) EndFile(r, FileEnd::Failed);
  AppendCancel(r.Io.Out);
  Finish(r, SessionEnd::Failed);
}

// The file just ended failed: ZFERR, and wait for the sender to end it.
void AnswerFailedFile(ZmodemReceiver& r, std::int64_t now) {
  ZSeekHeader(r.Reader);
  r.Reading = kNone;
  Send(r, ZHeaderAt(kZFErr, 0));
  r.State = Phase::Aborting;
  r.Tries = 1;
  Arm(r, now);
}

// The open file cannot go on.
void AbortFile(ZmodemReceiver& r, std::int64_t now) {
  EndFile(r, FileEnd::Failed);
  AnswerFailedFile(r, now);
}

// Something was wrong in the data: ask again from our length.
void Reposition(ZmodemReceiver& r) {
  ZSeekHeader(r.Reader);
  r.Reading = kNone;
  if (++r.Errors > kMaxErrors) {
    GiveUp(r, GiveUpReason::TooManyErrors);
    return;
  }
  Send(r, ZHeaderAt(kZRPos, static_cast<std::uint32_t>(r.Stored)));
}

// The sender's ZNAK: our last header reached it garbled. Said again at
// once, rather than after the retry interval; a run of them with no new
// data between counts as errors.
void Renak(ZmodemReceiver& r) {
  if (++r.Errors > kMaxErrors) {
    GiveUp(r, GiveUpReason::TooManyErrors);
    return;
  }
  Send(r, r.LastSent);
}

// A number in the file information: digits in `base`, then a blank or the
// end. False when there is none or it does not fit.
bool TakeNumber(std::string_view& text, unsigned base, std::uint64_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::size_t used = 0;
  std::uint64_t number = 0;
  for (; used < text.size(); ++used) {
    const unsigned digit = static_cast<unsigned char>(text[used]) - '0';
    if (digit >= base) break;
    if (number > (UINT64_MAX - digit) / base) return false;
    number = number * base + digit;
  }
  if (used == 0) return false;
  text.remove_prefix(used);
  value = number;
  return true;
}

IncomingFile ParseFileInfo(const std::vector<std::uint8_t>& data) {
  const std::string_view all(reinterpret_cast<const char*>(data.data()),
                             data.size());
  const std::size_t nul = all.find('\0');
  IncomingFile file;
  file.Name = std::string(all.substr(0, nul));
  if (nul == std::string_view::npos) return file;
  std::string_view info = all.substr(nul + 1);
  info = info.substr(0, info.find('\0'));
  std::uint64_t number = 0;
  if (!TakeNumber(info, 10, number)) return file;
  file.Bytes = number;
  if (!TakeNumber(info, 8, number)) return file;
  if (number <= INT64_MAX) file.ModifiedSeconds = std::int64_t(number);
  if (TakeNumber(info, 8, number) && number <= UINT32_MAX) {
    file.Mode = std::uint32_t(number);
  }
  return file;
}

void OnFileInfo(ZmodemReceiver& r, std::int64_t now) {
  IncomingFile file = ParseFileInfo(r.Reader.Data);
  if (r.FileOpen) {
    // The sender did not hear our ZRPOS(0): say it again.
    if (r.Stored == 0 && file.Name == r.Name) {
      Send(r, ZHeaderAt(kZRPos, 0));
      Arm(r, now);
      return;
    }
    EndFile(r, FileEnd::Failed);
  }
  FileEvent offered;
  offered.Index = r.FileCount;
  offered.Bytes = file.Bytes;
  offered.Name = file.Name;
  r.Io.Events.push_back(std::move(offered));
  if (!r.Sink->Begin(file)) {
    Emit(r, EventKind::Ended, 0, FileEnd::Refused);
    ++r.FileCount;
    Send(r, ZHeaderAt(kZSkip, 0));
    r.State = Phase::WaitFile;
    r.Tries = 1;
    Arm(r, now);
    return;
  }
  r.FileOpen = true;
  r.Name = std::move(file.Name);
  r.Stored = 0;
  r.Errors = 0;
  r.Io.FileOffset = 0;
  Emit(r, EventKind::Started, 0);
  Send(r, ZHeaderAt(kZRPos, 0));
  r.State = Phase::Data;
  r.Tries = 1;
  Arm(r, now);
}

void OnData(ZmodemReceiver& r, std::int64_t now) {
  const std::vector<std::uint8_t>& data = r.Reader.Data;
  if (r.Stored + data.size() > kMaxOffset ||
      (!data.empty() && !r.Sink->Write(data.data(), data.size()))) {
    AbortFile(r, now);
    return;
  }
  if (!data.empty()) {
    r.Stored += data.size();
    r.Io.FileOffset = r.Stored;
    NoteNewData(r.Io, data.size(), now);
    r.Errors = 0;
    r.Tries = 0;
    Emit(r, EventKind::Progress, r.Stored);
  }
  Arm(r, now);
  const std::uint8_t end = r.Reader.FrameEnd;
  if (end == kZCrcQ || end == kZCrcW) {
    Send(r, ZHeaderAt(kZAck, static_cast<std::uint32_t>(r.Stored)));
  }
  if (end == kZCrcE || end == kZCrcW) r.Reading = kNone;
}

void OnSubpacket(ZmodemReceiver& r, std::int64_t now) {
  const std::uint8_t reading = r.Reading;
  if (reading != kZData) {
    r.Reading = kNone;
    ZSeekHeader(r.Reader);
  }
  const std::vector<std::uint8_t>& data = r.Reader.Data;
  const std::string_view text(reinterpret_cast<const char*>(data.data()),
                              data.size());
  const std::string_view first = text.substr(0, text.find('\0'));
  switch (reading) {
    case kZData:
      OnData(r, now);
      return;
    case kZFile:
      OnFileInfo(r, now);
      return;
    case kZSInit:
      if ((r.SinitFlags & kTEscCtl) != 0) r.Encoder.EscapeControls = true;
      if (!first.empty()) {
        AddNotice(r.Io, NoticeKind::PeerAttn,
                  "the sender gave an Attn string; it is not used: " +
                      std::string(first.substr(0, kZAttnMax)));
      }
      Send(r, ZHeaderAt(kZAck, 1));
      return;
    case kZCommand:
      AddNotice(r.Io, NoticeKind::RefusedCommand,
                "refused a command from the sender: " +
                    std::string(first.substr(0, kNoticeMaxBytes)));
      Send(r, ZHeaderAt(kZCompl, 1));
      return;
    default:
      return;
  }
}

void OnEof(ZmodemReceiver& r, std::uint64_t position, std::int64_t now) {
  if (!r.FileOpen) {
    // Our ZRINIT after the last ZEOF was lost: say it again.
    if (r.State == Phase::WaitFile) SendInit(r);
    return;
  }
  if (position > r.Stored) return;  // data still to come, or lost
  if (position < r.Stored) {
    // We hold more than the sender sent: the file cannot be right.
    AbortFile(r, now);
    return;
  }
  NoteFileDone(r.Io, now);
  if (EndFile(r, FileEnd::Delivered) != FileEnd::Delivered) {
    // Not kept (disk full, no name, not logged): the sender must not
    // take it as delivered.
    AnswerFailedFile(r, now);
    return;
  }
  WaitForFile(r, now);
}

void OnHeader(ZmodemReceiver& r, const ZmodemHeader& header, std::int64_t now) {
  r.Reading = kNone;
  const std::uint8_t type = header.Type;
  if (r.State == Phase::Aborting && type != kZFin && type != kZFile &&
      type != kZSInit && type != kZCommand) {
    // The sender heard our ZFERR and is done with that file (sz sends a
    // header at its end, a ZNAK among them): ready for the next one.
    WaitForFile(r, now);
    return;
  }
  if (type == kZNak) {
    Renak(r);
    return;
  }
  switch (type) {
    case kZRqInit:
      if (r.State == Phase::WaitFile) SendInit(r);
      return;
    case kZFreeCnt: {
      // The room the sink can take, above its reserve.
      const std::uint64_t room = r.Sink->FreeBytes();
      Send(r, ZHeaderAt(kZAck, static_cast<std::uint32_t>(
                                   room > kMaxOffset ? kMaxOffset : room)));
      return;
    }
    case kZSInit:
    case kZCommand:
    case kZFile:
      if (r.State == Phase::Fin) return;
      r.Reading = type;
      r.SinitFlags = ZF0(header);
      ZExpectData(r.Reader, kZMaxInfo);
      return;
    case kZData:
      if (!r.FileOpen) return;
      if (ZPosition(header) != r.Stored) {
        Reposition(r);
        return;
      }
      r.Reading = kZData;
      ZExpectData(r.Reader, kZMaxData);
      return;
    case kZEof:
      OnEof(r, ZPosition(header), now);
      return;
    case kZFin:
      if (r.FileOpen) EndFile(r, FileEnd::CutShort);
      Send(r, ZHeaderAt(kZFin, 0));
      if (r.State != Phase::Fin) {
        r.State = Phase::Fin;
        r.Os = 0;
        r.TimerAt = now + kFinLingerMillis;
      }
      return;
    default:
      return;
  }
}

}  // namespace

void InitZmodemReceiver(ZmodemReceiver& receiver, FileSink* sink) {
  receiver = ZmodemReceiver();
  receiver.Sink = sink;
}

void Start(ZmodemReceiver& receiver, std::int64_t nowMillis) {
  receiver.Io.AdvancedAt = nowMillis;
  WaitForFile(receiver, nowMillis);
}

void Input(ZmodemReceiver& receiver, const std::uint8_t* data, std::size_t size,
           std::int64_t nowMillis) {
  ZmodemReceiver& r = receiver;
  for (std::size_t i = 0; i < size && r.State != Phase::Done; ++i) {
    // Most of a file is plain subpacket data: taken a run at a time.
    const std::size_t run = ZReadDataRun(r.Reader, data + i, size - i);
    if (run > 0) {
      i += run - 1;
      continue;
    }
    if (r.State == Phase::Fin && data[i] == 'O' && ++r.Os == 2) {
      Finish(r, SessionEnd::Complete);
      return;
    }
    switch (ZReadByte(r.Reader, data[i])) {
      case ZRead::Cancelled:
        if (r.State == Phase::Fin) {
          Finish(r, SessionEnd::Complete);
          return;
        }
        if (r.FileOpen) EndFile(r, FileEnd::CutShort);
        Finish(r, SessionEnd::PeerCancelled);
        return;
      case ZRead::Header:
        OnHeader(r, r.Reader.Header, nowMillis);
        break;
      case ZRead::Subpacket:
        OnSubpacket(r, nowMillis);
        break;
      case ZRead::BadHeader:
      case ZRead::BadSubpacket:
        if (r.Reading == kZData ||
            (r.Reading == kNone && r.FileOpen && r.State == Phase::Data)) {
          Reposition(r);
        } else if (r.State == Phase::WaitFile) {
          r.Reading = kNone;
          Send(r, ZHeaderAt(kZNak, 0));
        }
        break;
      case ZRead::Nothing:
        break;
    }
  }
}

void Tick(ZmodemReceiver& receiver, std::int64_t nowMillis) {
  ZmodemReceiver& r = receiver;
  if (r.State == Phase::Done || nowMillis < r.TimerAt) return;
  if (r.State == Phase::Fin) {
    Finish(r, SessionEnd::Complete);
    return;
  }
  const int limit = r.State == Phase::Aborting ? kAbortTries : kMaxTries;
  if (r.Tries >= limit) {
    GiveUp(r, GiveUpReason::NoAnswer);
    return;
  }
  ++r.Tries;
  Arm(r, nowMillis);
  if (r.State == Phase::WaitFile) {
    SendInit(r);
  } else if (r.State == Phase::Data) {
    ZSeekHeader(r.Reader);
    r.Reading = kNone;
    Send(r, ZHeaderAt(kZRPos, static_cast<std::uint32_t>(r.Stored)));
  } else {
    Send(r, ZHeaderAt(kZFErr, 0));
  }
}

void Produce(ZmodemReceiver& receiver, std::size_t room,
             std::int64_t nowMillis) {
  (void)receiver;
  (void)room;
  (void)nowMillis;
}

void Cancel(ZmodemReceiver& receiver, std::int64_t nowMillis) {
  (void)nowMillis;
  if (receiver.State == Phase::Done) return;
  receiver.Io.Out.clear();
  AppendCancel(receiver.Io.Out);
  if (receiver.FileOpen) EndFile(receiver, FileEnd::CutShort);
  Finish(receiver, SessionEnd::WeCancelled);
}

std::int64_t Deadline(const ZmodemReceiver& receiver) {
  return receiver.State == Phase::Done ? kNever : receiver.TimerAt;
}

}  // namespace vizave
