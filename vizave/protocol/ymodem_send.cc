// ymodem_send.cc - the YMODEM batch sender.
//
// One frame is in flight at a time except while streaming: it is kept in
// Frame and sent again on a NAK or when its answer is late. An ACK or NAK
// that comes while the frame still waits in Out cannot be its answer and
// is dropped: so a burst of NAKs sends one copy, and a doubled ACK does
// not count for the next block. A 'C' while a frame waits for its answer
// is not a resend request here: a request that crossed our frame would
// otherwise put two copies on the line, and every later ACK would be
// taken for the next block.
#include "protocol/ymodem_send.h"

#include <algorithm>

#include "protocol/ymodem_header.h"

namespace vizave {
namespace {

using Phase = YmodemSender::Phase;

void Emit(YmodemSender& s, EventKind kind, std::uint64_t bytes,
          FileEnd end = FileEnd::Failed) {
  AddEvent(s.Io, kind, s.Index, bytes, end);
}

void Finish(YmodemSender& s, SessionEnd end) {
  s.State = Phase::Done;
  s.Io.End = end;
  s.TimerAt = kNever;
}

void EndFile(YmodemSender& s, FileEnd end, std::uint64_t bytes) {
  if (!s.FileOpen) return;
  Emit(s, EventKind::Ended, bytes, end);
  s.Source->Close();
  s.FileOpen = false;
}

void GiveUp(YmodemSender& s, GiveUpReason reason, const std::string& why) {
  s.Io.Reason = reason;
  AddNotice(s.Io, NoticeKind::GaveUp, "YMODEM send: " + why);
  AppendYmodemCancel(s.Io.Out);
  EndFile(s, FileEnd::Failed, s.Confirmed);
  Finish(s, SessionEnd::Failed);
}

// How long the frame in flight waits for its answer.
std::int64_t AnswerMillis(const YmodemSender& s) {
  return s.State == Phase::WaitEndAck ? kYmodemEndMillis : kYmodemAnswerMillis;
}

// The next file of the list into File: the one taken ahead, if any.
bool TakeNext(YmodemSender& s) {
  if (s.Ahead) {
    s.Ahead = false;
    return true;
  }
  if (s.ListDone) return false;
  s.ListDone = !s.Source->Next(s.File);
  return !s.ListDone;
}

// How long a request for the next block 0 or the data is awaited.
std::int64_t RequestMillis(const YmodemSender& s) {
  const bool last =
      s.State == Phase::WaitHeaderRequest && s.SessionKnown && s.ListDone;
  return last ? kYmodemEndMillis : kYmodemRequestMillis;
}

void SendFrame(YmodemSender& s, Phase next, std::int64_t now) {
  s.Io.Out += s.Frame;
  s.Tries = 1;
  s.State = next;
  s.TimerAt = now + AnswerMillis(s);
}

// Reads the file's bytes at `offset` until `size` are in or it fails.
bool ReadFull(YmodemSender& s, std::uint64_t offset, std::uint8_t* data,
              std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const long n = s.Source->Read(offset + got, data + got, size - got);
    if (n <= 0 || static_cast<std::size_t>(n) > size - got) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Frames the next data block into Frame (not yet into Out); false after
// giving up on a read error or a file shorter than announced.
bool FrameNextBlock(YmodemSender& s) {
  const std::uint64_t left = s.File.Bytes - s.Offset;
  const std::size_t blockSize = left > kShortBlock ? kLongBlock : kShortBlock;
  const std::size_t size =
      static_cast<std::size_t>(std::min<std::uint64_t>(left, blockSize));
  std::uint8_t data[kLongBlock];
  if (!ReadFull(s, s.Offset, data, size)) {
    GiveUp(
        s, GiveUpReason::SourceFailed,
        "cannot read " + s.File.Name + " at byte " + std::to_string(s.Offset));
    return false;
  }
  s.Frame.clear();
  AppendYmodemBlock(s.Frame, s.Number, data, size, blockSize, kCpmEof, s.Check);
  s.Offset += size;
  s.Io.FileOffset = s.Offset;
  ++s.Number;
  return true;
}

// Stop-and-wait: the next data block, or EOT once all of it was ACKed.
void SendNext(YmodemSender& s, std::int64_t now) {
  if (s.Confirmed == s.File.Bytes) {
    s.Frame.assign(1, static_cast<char>(kEot));
    SendFrame(s, Phase::WaitEotAck, now);
    return;
  }
  if (FrameNextBlock(s)) SendFrame(s, Phase::WaitBlockAck, now);
}

// Block 0 of the next file that can be sent, or the empty one that ends
// the batch. Files that cannot be announced or opened end Failed here.
void SendHeader(YmodemSender& s, std::int64_t now) {
  while (TakeNext(s)) {
    s.Index = s.Given++;
    const OutgoingFile& file = s.File;
    std::string data;
    const HeaderProblem problem = EncodeYmodemHeader(file, data);
    if (problem != HeaderProblem::None) {
      AddNotice(s.Io, NoticeKind::FileProblem,
                "YMODEM send: cannot announce the name of file " +
                    std::to_string(s.Index + 1));
      Emit(s, EventKind::Ended, 0, FileEnd::Failed);
      continue;
    }
    if (!s.Source->Open(s.Index)) {
      AddNotice(s.Io, NoticeKind::FileProblem,
                "YMODEM send: cannot open " + file.Name);
      Emit(s, EventKind::Ended, 0, FileEnd::Failed);
      continue;
    }
    s.FileOpen = true;
    s.Offset = 0;
    s.Confirmed = 0;
    s.Io.FileOffset = 0;
    s.Frame.clear();
    AppendYmodemBlock(s.Frame, 0,
                      reinterpret_cast<const std::uint8_t*>(data.data()),
                      data.size(), data.size(), 0, s.Check);
    Emit(s, EventKind::Offered, file.Bytes);
    SendFrame(s, Phase::WaitHeaderAck, now);
    return;
  }
  s.Frame.clear();
  AppendYmodemBlock(s.Frame, 0, nullptr, 0, kShortBlock, 0, s.Check);
  SendFrame(s, Phase::WaitEndAck, now);
  // YMODEM-G receivers do not answer the closing block.
  if (s.StreamSession) Finish(s, SessionEnd::Complete);
}

void StartData(YmodemSender& s, bool stream, std::int64_t now) {
  s.Number = 1;
  Emit(s, EventKind::Started, 0);
  if (stream) {
    s.State = Phase::Streaming;
    s.TimerAt = kNever;
  } else {
    SendNext(s, now);
  }
}

// The closing block was never ACKed: every file was, so the batch is
// over all the same.
void EndUnanswered(YmodemSender& s) {
  AddNotice(s.Io, NoticeKind::Protocol,
            "YMODEM send: no answer to the end of the batch after " +
                std::to_string(kYmodemEndTries) +
                " tries; every file was confirmed");
  Finish(s, SessionEnd::Complete);
}

void Resend(YmodemSender& s, std::int64_t now) {
  if (s.State == Phase::WaitEndAck && s.Tries >= kYmodemEndTries) {
    EndUnanswered(s);
    return;
  }
  if (s.Tries >= kYmodemSendTries) {
    GiveUp(s, GiveUpReason::NoAnswer,
           "no answer after " + std::to_string(kYmodemSendTries) + " tries");
    return;
  }
  s.Io.Out += s.Frame;
  ++s.Tries;
  s.TimerAt = now + AnswerMillis(s);
}

// Whether `byte` asks for the next block 0 or data in this session. The
// first request sets the kind for the whole session: one bit turns 'C'
// into 'G', and taking that for a switch to streaming would send a whole
// file unasked and take a stale ACK for the ACK of its EOT.
bool IsRequest(const YmodemSender& s, std::uint8_t byte) {
  if (!s.SessionKnown) {
    return byte == kRequestCrc || byte == kRequestStream || byte == kNak;
  }
  if (s.Check == YmodemCheck::Checksum) return byte == kNak;
  return byte == (s.StreamSession ? kRequestStream : kRequestCrc);
}

void OnByte(YmodemSender& s, std::uint8_t byte, std::int64_t now) {
  // Nothing can answer a frame that has not all left yet: an ACK or NAK
  // now is for an earlier one (a doubled byte, a stale answer).
  if ((byte == kAck || byte == kNak) && !AllSent(s.Io)) return;
  switch (s.State) {
    case Phase::WaitHeaderRequest:
      if (!IsRequest(s, byte)) return;
      if (!s.SessionKnown) {
        s.SessionKnown = true;
        s.Check = byte == kNak ? YmodemCheck::Checksum : YmodemCheck::Crc16;
        s.StreamSession = byte == kRequestStream;
      }
      SendHeader(s, now);
      return;
    case Phase::WaitHeaderAck:
      if (byte == kAck) {
        s.State = Phase::WaitDataRequest;
        s.TimerAt = now + kYmodemRequestMillis;
      } else if (byte == kNak) {
        Resend(s, now);
      } else if (byte == kRequestStream && s.StreamSession) {
        StartData(s, true, now);  // YMODEM-G takes block 0 with its 'G'
      }
      return;
    case Phase::WaitDataRequest:
      if (IsRequest(s, byte)) StartData(s, byte == kRequestStream, now);
      return;
    case Phase::WaitBlockAck:
      if (byte == kAck) {
        NoteNewData(s.Io, s.Offset - s.Confirmed, now);
        s.Confirmed = s.Offset;
        Emit(s, EventKind::Progress, s.Confirmed);
        SendNext(s, now);
      } else if (byte == kNak) {
        Resend(s, now);
      }
      return;
    case Phase::WaitEotAck:
      if (byte == kAck) {
        NoteFileDone(s.Io, now);
        s.Confirmed = s.File.Bytes;
        EndFile(s, FileEnd::Delivered, s.Confirmed);
        // Whether a file follows sets how long its request is awaited.
        s.Ahead = TakeNext(s);
        s.State = Phase::WaitHeaderRequest;
        s.TimerAt = now + RequestMillis(s);
      } else if (byte == kNak) {
        Resend(s, now);
      }
      return;
    case Phase::WaitEndAck:
      if (byte == kAck) {
        Finish(s, SessionEnd::Complete);
      } else if (byte == kNak) {
        Resend(s, now);
      }
      return;
    case Phase::Streaming:  // only a cancel stops the stream
    case Phase::Done:
      return;
  }
}

}  // namespace

void InitYmodemSender(YmodemSender& sender, FileSource* source) {
  sender = YmodemSender{};
  sender.Source = source;
}

void Start(YmodemSender& sender, std::int64_t nowMillis) {
  sender.State = Phase::WaitHeaderRequest;
  sender.Io.AdvancedAt = nowMillis;
  sender.TimerAt = nowMillis + kYmodemRequestMillis;
}

void Input(YmodemSender& sender, const std::uint8_t* data, std::size_t size,
           std::int64_t nowMillis) {
  for (std::size_t i = 0; i < size; ++i) {
    if (sender.State == Phase::Done) return;
    const std::uint8_t byte = data[i];
    if (byte == kCan) {
      if (sender.LastWasCan) {
        AddNotice(sender.Io, NoticeKind::PeerCancelled,
                  "YMODEM send: the receiver cancelled");
        EndFile(sender, FileEnd::CutShort, sender.Confirmed);
        Finish(sender, SessionEnd::PeerCancelled);
        return;
      }
      sender.LastWasCan = true;
      continue;
    }
    sender.LastWasCan = false;
    OnByte(sender, byte, nowMillis);
  }
}

void Tick(YmodemSender& sender, std::int64_t nowMillis) {
  if (sender.State == Phase::Done || nowMillis < sender.TimerAt) {
    return;
  }
  const bool waitsForRequest = sender.State == Phase::WaitHeaderRequest ||
                               sender.State == Phase::WaitDataRequest;
  // A timer runs from when our last bytes left, not from when we made them.
  if (!AllSent(sender.Io)) {
    sender.TimerAt = nowMillis + (waitsForRequest ? RequestMillis(sender)
                                                  : AnswerMillis(sender));
    return;
  }
  if (waitsForRequest && RequestMillis(sender) == kYmodemEndMillis) {
    // Every file confirmed and no request for the end: the closing block
    // goes unasked, its tries as short.
    SendHeader(sender, nowMillis);
    return;
  }
  if (waitsForRequest) {
    GiveUp(sender, GiveUpReason::NoRequest, "no request from the receiver");
    return;
  }
  Resend(sender, nowMillis);
}

void Produce(YmodemSender& sender, std::size_t room, std::int64_t nowMillis) {
  std::size_t added = 0;
  while (sender.State == Phase::Streaming && added < room) {
    if (sender.Offset == sender.File.Bytes) {
      sender.Frame.assign(1, static_cast<char>(kEot));
      SendFrame(sender, Phase::WaitEotAck, nowMillis);
      return;
    }
    const std::uint64_t before = sender.Offset;
    if (!FrameNextBlock(sender)) return;
    sender.Io.Out += sender.Frame;
    added += sender.Frame.size();
    // No answers come while streaming: the line taking our blocks is
    // what moves the transfer on.
    NoteNewData(sender.Io, sender.Offset - before, nowMillis);
  }
}

void Cancel(YmodemSender& sender, std::int64_t nowMillis) {
  (void)nowMillis;
  if (sender.State == Phase::Done) return;
  AppendYmodemCancel(sender.Io.Out);
  EndFile(sender, FileEnd::CutShort, sender.Confirmed);
  Finish(sender, SessionEnd::WeCancelled);
}

std::int64_t Deadline(const YmodemSender& sender) {
  return sender.State == Phase::Done ? kNever : sender.TimerAt;
}

}  // namespace vizave
