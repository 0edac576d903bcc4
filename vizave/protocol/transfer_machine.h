// transfer_machine.h - what every protocol state machine shares with the
// pump that runs it.
//
// A machine (ZMODEM or YMODEM, sending or receiving) makes no system call
// and reads no clock: the pump hands it the bytes that came from the line
// and the time, and takes from it the bytes to send and what happened to
// each file. File contents come and go through FileSource and FileSink, so
// that tests run a machine on memory alone.
//
// Every machine has the same operations, overloaded on its type:
//
//   void Start(M&, std::int64_t nowMillis);           // first bytes, timers
//   void Input(M&, const std::uint8_t*, std::size_t, std::int64_t nowMillis);
//   void Tick(M&, std::int64_t nowMillis);            // timers only
//   void Produce(M&, std::size_t room, std::int64_t nowMillis);
//                                                     // streamed data, at most
//                                                     // about `room` bytes
//                                                     more
//   void Cancel(M&, std::int64_t nowMillis);          // our cancel, then done
//   std::int64_t Deadline(const M&);                  // next Tick, or kNever
//
// and holds a `MachineIo Io` the pump reads.
#pragma once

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
  /// Lines for the sysop (no newline), for example a refused ZCOMMAND.
  /// They may quote the peer: the pump shows control bytes as '?'.
  std::vector<std::string> Notices;
  /// When the transfer last moved on: a protocol answer that got it
  /// further (sending: an acknowledgement of a new position, the answer to
  /// a header; receiving: data that was new and good). Noise, typing,
  /// resends and repeated requests for the same position do not move it.
  /// The pump's idle limit counts from here.
  std::int64_t AdvancedAt = 0;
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

/// Where a sending machine reads its files. Open is called once per file
/// before its first Read; a file that cannot be opened is reported Failed
/// and skipped.
struct FileSource {
  virtual ~FileSource() = default;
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

}  // namespace vizave
