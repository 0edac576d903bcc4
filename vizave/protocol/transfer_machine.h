// transfer_machine.h - what every protocol state machine shares with the
// pump that runs it.
//
// A machine (ZMODEM or YMODEM, sending or receiving) makes no system call
// and reads no clock: the pump hands it the bytes that came from the line
// and the time, and takes from it the bytes to send and what happened to
// each file. File contents come and go through FileSource and FileSink, so
// that tests run a machine on memory alone. Every machine has the
// operations of the concept TransferMachine below, overloaded on its type,
// and holds a `MachineIo Io` the pump reads.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vizave {

/// A deadline that never comes.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

/// How one file's transfer ended, as the protocol saw it.
enum class FileEnd {
  /// Sending: the receiver confirmed the whole file (ZMODEM: the ZRINIT
  /// that answers our ZEOF at the file's length; YMODEM: the ACK of the
  /// EOT). Receiving: every byte arrived, the end was confirmed and the
  /// sink took it all.
  Delivered,
  /// The receiver declined the file (ZSKIP, or our sink refused it).
  Refused,
  /// The file could not be moved: the receiver reported an error (ZFERR),
  /// retries ran out, the sink or source failed.
  Failed,
  /// The session ended while the file was in flight: a cancel either way,
  /// the pump stopped the machine (line gone, idle, signal).
  CutShort,
};

enum class EventKind {
  Offered,   ///< a file header went out (sending) or came in (receiving)
  Started,   ///< its data begins at Bytes (a resume starts past 0)
  Progress,  ///< the receiver has (or, receiving, we have) Bytes of it
  Ended,     ///< its transfer is over: see End and Bytes
};

/// One thing that happened to one file.
struct FileEvent {
  EventKind Kind = EventKind::Offered;
  /// Sending: the index in the machine's file list. Receiving: the
  /// number of the file in arrival order, from 0.
  std::size_t Index = 0;
  /// Offered: the announced size (receiving: kUnknownSize when the
  /// header gave none). Started: the offset the data starts at. Progress
  /// and Ended: the bytes confirmed (sending) or stored (receiving).
  std::uint64_t Bytes = 0;
  FileEnd End = FileEnd::Failed;  ///< Ended only
  std::string Name;               ///< Offered, receiving: the sender's name
};

/// A size the sender did not announce.
constexpr std::uint64_t kUnknownSize =
    std::numeric_limits<std::uint64_t>::max();

/// How the whole session ended.
enum class SessionEnd {
  Running,   ///< not ended yet
  Complete,  ///< the batch ended as the protocol says (ZFIN/OO, empty block 0)
  PeerCancelled,  ///< the other side sent its cancel (CAN bytes)
  WeCancelled,    ///< Cancel() was called: our cancel went out
  Failed,         ///< the protocol gave up (timeouts, retries, a fatal error)
};

/// Why a machine gave up (SessionEnd::Failed), for the sysop and the log.
enum class GiveUpReason : std::uint8_t {
  None,             ///< it did not give up
  NoAnswer,         ///< the peer stopped answering: every try timed out
  NoRequest,        ///< the receiver never asked for the next file or data
  RepositionStorm,  ///< repositions again and again with no new data
  TooManyErrors,    ///< bad frames again and again with no new data
  RepeatedFrame,    ///< the same block or end again and again
  OutOfSequence,    ///< a block that cannot come where it came
  SourceFailed,     ///< a file to send could not be read
  SinkFailed,       ///< a received file could not be stored
  SinkRefused,      ///< a file was refused and the protocol cannot skip it
};

/// The reason as the sysop reads it, a few words.
inline const char* GiveUpText(GiveUpReason reason) {
  switch (reason) {
    case GiveUpReason::None:
      return "none";
    case GiveUpReason::NoAnswer:
      return "no answer from the caller";
    case GiveUpReason::NoRequest:
      return "no request from the receiver";
    case GiveUpReason::RepositionStorm:
      return "repositions with no new data";
    case GiveUpReason::TooManyErrors:
      return "bad frames with no new data";
    case GiveUpReason::RepeatedFrame:
      return "the same frame over and over";
    case GiveUpReason::OutOfSequence:
      return "a block out of sequence";
    case GiveUpReason::SourceFailed:
      return "a file to send could not be read";
    case GiveUpReason::SinkFailed:
      return "a received file could not be stored";
    case GiveUpReason::SinkRefused:
      return "a file was refused, which the protocol cannot skip";
  }
  return "none";
}

/// What a notice is about: each kind is shown a few times a session at
/// most, then counted (see AddNotice).
enum class NoticeKind : std::uint8_t {
  PeerAttn,        ///< the sender gave an Attn string
  RefusedCommand,  ///< a command from the sender, never run
  GaveUp,          ///< the machine gave up: the reason
  PeerCancelled,   ///< the peer cancelled
  FileProblem,     ///< a file could not be sent or ended short
  Protocol,        ///< anything else the protocol did on its own
};
constexpr std::size_t kNoticeKinds = 6;

/// What notices of a kind are about, for the count of those not shown.
inline const char* NoticeKindText(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::PeerAttn:
      return "Attn strings";
    case NoticeKind::RefusedCommand:
      return "refused commands";
    case NoticeKind::GaveUp:
      return "giving up";
    case NoticeKind::PeerCancelled:
      return "the peer's cancel";
    case NoticeKind::FileProblem:
      return "files that could not be moved";
    case NoticeKind::Protocol:
      return "the protocol";
  }
  return "the protocol";
}

/// Notices of one kind shown in one session; the rest are counted.
constexpr std::uint32_t kNoticesPerKind = 3;
/// A notice is cut to this many bytes (the display shows control bytes,
/// line ends too, as '?', so it stays one line).
constexpr std::size_t kNoticeMaxBytes = 160;

/// At least this much new file data moves a transfer on, or the rest of a
/// file shorter than that: one byte a minute must not hold the node. At
/// 300 bps 1 KiB takes 34 s, within the default idle limit.
constexpr std::uint64_t kAdvanceBytes = 1024;

/// What a machine gives the pump. The pump takes bytes from the front of
/// Out and events from the front of Events and erases what it took.
struct MachineIo {
  std::string Out;  ///< bytes to write to the line
  /// Bytes the pump has taken from Out but not yet written to the line:
  /// an answer that comes while our frame is still unsent cannot be its
  /// answer, and a timer should not fire on a frame still waiting to go.
  std::size_t Unsent = 0;
  /// Set by a machine when what the pump holds unsent is worthless (a
  /// sender told to go back to an earlier offset): the pump drops it, and
  /// what the line's device still queues, before it takes Out, so that the
  /// receiver is not buried in stale data. The pump clears the flag.
  bool DropUnsent = false;
  std::vector<FileEvent> Events;  ///< in the order they happened
  SessionEnd End = SessionEnd::Running;
  /// Why the machine gave up, once End is Failed.
  GiveUpReason Reason = GiveUpReason::None;
  /// Lines for the sysop (no newline), for example a refused ZCOMMAND,
  /// added with AddNotice. They may quote the peer: the pump shows control
  /// bytes as '?'.
  std::vector<std::string> Notices;
  /// Notices given so far, of each kind (shown or not).
  std::array<std::uint32_t, kNoticeKinds> NoticeCounts{};
  /// When the transfer last moved on: new file data, at least
  /// kAdvanceBytes of it or the rest of a file (sending: acknowledged by
  /// the receiver; receiving: good and stored). Headers, noise, typing,
  /// resends and repositions do not move it. The pump's idle limit counts
  /// from here. Set with NoteNewData and NoteFileDone.
  std::int64_t AdvancedAt = 0;
  /// New file data since AdvancedAt last moved.
  std::uint64_t NewSinceAdvance = 0;
  /// Sending: the bytes of the current file handed to Out so far (its
  /// offset), for a display while streaming. Receiving: bytes stored.
  std::uint64_t FileOffset = 0;
};

/// An event about file `index`.
inline FileEvent MakeEvent(EventKind kind, std::size_t index,
                           std::uint64_t bytes, FileEnd end = FileEnd::Failed,
                           std::string name = {}) {
  FileEvent event;
  event.Kind = kind;
  event.Index = index;
  event.Bytes = bytes;
  event.End = end;
  event.Name = std::move(name);
  return event;
}

/// Records what happened to file `index`, for the pump.
inline void AddEvent(MachineIo& io, EventKind kind, std::size_t index,
                     std::uint64_t bytes, FileEnd end = FileEnd::Failed) {
  io.Events.push_back(MakeEvent(kind, index, bytes, end));
}

/// `bytes` of new file data moved (see AdvancedAt).
inline void NoteNewData(MachineIo& io, std::uint64_t bytes,
                        std::int64_t nowMillis) {
  io.NewSinceAdvance += bytes;
  if (io.NewSinceAdvance >= kAdvanceBytes) {
    io.AdvancedAt = nowMillis;
    io.NewSinceAdvance = 0;
  }
}

/// A file's data is all there: what moved of it counts, however little.
inline void NoteFileDone(MachineIo& io, std::int64_t nowMillis) {
  if (io.NewSinceAdvance == 0) return;
  io.AdvancedAt = nowMillis;
  io.NewSinceAdvance = 0;
}

/// A line for the sysop, shown while fewer than kNoticesPerKind of its
/// kind were; cut to kNoticeMaxBytes.
inline void AddNotice(MachineIo& io, NoticeKind kind, std::string text) {
  std::uint32_t& count = io.NoticeCounts[static_cast<std::size_t>(kind)];
  if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
  if (count > kNoticesPerKind) return;
  if (text.size() > kNoticeMaxBytes) {
    text.resize(kNoticeMaxBytes - 3);
    text += "...";
  }
  io.Notices.push_back(std::move(text));
}

/// The machine gives up: why, and a notice saying so.
inline void NoteGiveUp(MachineIo& io, GiveUpReason reason,
                       const std::string& protocol) {
  io.Reason = reason;
  AddNotice(io, NoticeKind::GaveUp,
            protocol + ": gave up: " + GiveUpText(reason));
}

/// One line per kind of notice given more than kNoticesPerKind times:
/// how many were not shown. For the end of the session.
inline std::vector<std::string> UnshownNotices(const MachineIo& io) {
  std::vector<std::string> lines;
  for (std::size_t kind = 0; kind < kNoticeKinds; ++kind) {
    const std::uint32_t count = io.NoticeCounts[kind];
    if (count <= kNoticesPerKind) continue;
    lines.push_back(
        std::to_string(count - kNoticesPerKind) + " more notices about " +
        NoticeKindText(static_cast<NoticeKind>(kind)) + ", not shown");
  }
  return lines;
}

/// True when every byte the machine gave has been written to the line.
inline bool AllSent(const MachineIo& io) {
  return io.Out.empty() && io.Unsent == 0;
}

/// A file to send.
struct OutgoingFile {
  std::string Name;  ///< the name sent in the header (a base name)
  std::uint64_t Bytes = 0;
  std::int64_t ModifiedSeconds = 0;  ///< Unix time; 0 when not known
  std::uint32_t Mode = 0;            ///< Unix mode bits; 0 when not known
};

/// The files of a batch, counted before the session: for the headers
/// that announce what is left (ZMODEM's ZFILE), never to bound the batch.
struct BatchCount {
  std::uint64_t Files = 0;
  std::uint64_t Bytes = 0;
};

/// Where a sending machine gets its files, one after another: Next gives
/// the next file of the list (file 0, 1, ... in the events' Index), Open
/// opens the file Next gave last, before its first Read. The machine keeps
/// only the file in hand, so a batch of any length costs it the same.
/// A file that cannot be opened is reported Failed and passed over.
struct FileSource {
  virtual ~FileSource() = default;
  /// The next file to send: true with its header's facts in `file`,
  /// false once the list is done.
  virtual bool Next(OutgoingFile& file) = 0;
  /// The files and bytes the list holds, as counted before the session:
  /// a file may have changed since (it is sent as it is at its open).
  virtual BatchCount Count() const = 0;
  /// Opens file `index`, the one Next gave last.
  virtual bool Open(std::size_t index) = 0;
  /// Up to `size` bytes at `offset` of the open file: how many were read,
  /// 0 at its end, -1 on an error.
  virtual long Read(std::uint64_t offset, std::uint8_t* data,
                    std::size_t size) = 0;
  virtual void Close() = 0;
};

/// A file a sender offers us.
struct IncomingFile {
  std::string Name;  ///< exactly as sent: untrusted, any bytes but NUL
  std::uint64_t Bytes = kUnknownSize;
  std::int64_t ModifiedSeconds = 0;  ///< 0 when not given
  std::uint32_t Mode = 0;            ///< 0 when not given
};

/// Where a receiving machine puts what arrives. Data always comes in
/// order, each byte once: the machine drops resends and asks for the rest
/// from the sink's end.
struct FileSink {
  virtual ~FileSink() = default;
  /// A new file: true to take it, false to decline it (ZSKIP; YMODEM,
  /// which cannot decline one file, cancels the batch).
  virtual bool Begin(const IncomingFile& file) = 0;
  /// The next bytes of the file; false when they cannot be stored (the
  /// machine then ends the file Failed).
  virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
  /// The file is over: `complete` when every byte arrived and the sender
  /// says it ended. For a complete file, true only once the sink has
  /// kept all of it (written, flushed, named): the machine confirms the
  /// file to the sender only then. False: the machine tells the sender
  /// the file failed (ZFERR; YMODEM's cancel) and ends it Failed.
  virtual bool End(bool complete) = 0;
  /// The bytes the sink can still take (ZFREECNT's answer); kUnknownSize
  /// when it cannot tell.
  virtual std::uint64_t FreeBytes() { return kUnknownSize; }
};

/// The operations every machine has, which the pump calls:
///
///   Start     first bytes and timers
///   Input     bytes from the line
///   Tick      timers only, once Deadline has come
///   Produce   streamed data, at most about `room` bytes more
///   Cancel    our cancel, then done
///   Deadline  when Tick is next due, or kNever
template <typename M>
concept TransferMachine = requires(M& m, const M& c, const std::uint8_t* data,
                                   std::size_t size, std::int64_t now) {
  { m.Io } -> std::same_as<MachineIo&>;
  { Start(m, now) } -> std::same_as<void>;
  { Input(m, data, size, now) } -> std::same_as<void>;
  { Tick(m, now) } -> std::same_as<void>;
  { Produce(m, size, now) } -> std::same_as<void>;
  { Cancel(m, now) } -> std::same_as<void>;
  { Deadline(c) } -> std::same_as<std::int64_t>;
};

}  // namespace vizave
