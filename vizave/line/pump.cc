// pump.cc - the poll loop between the line and a protocol machine.
//
// One buffer each way. What the line gives is handed to the machine in the
// same round it was read, and what the machine answers is written in that
// round too, which saves a wake-up per block of a stop-and-wait protocol.
// The machine is asked for streamed data only while less than kAheadBytes
// wait to be written, so memory stays flat whatever the file's size and a
// stop takes effect within that much output. The line is not read while
// more than kHeldBytes wait (a caller that does not read gets no more
// answers queued: the idle limit ends it), and a notice of one kind is
// shown a few times, then counted.
#include "line/pump.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "engine_limits.h"
#include "line/clock.h"
#include "line/stop.h"
#include "line/telnet.h"
#include "system.h"

namespace vizave {
namespace {

/// Output queued here before the machine is asked for more: enough for
/// several 8 KiB subpackets with their escapes, so that each write can be
/// large, and little enough that a cancel is not held up for long.
constexpr std::size_t kAheadBytes = std::size_t{64} * 1024;

/// One read from the line takes at most this much.
constexpr std::size_t kReadBytes = std::size_t{64} * 1024;

/// While this much waits to be written, the line is not read: what a
/// caller sends makes answers (ZRINIT, ZNAK, telnet refusals) that would
/// otherwise pile up without bound when it does not read them. Streamed
/// data stays below it (kAheadBytes and one escaped subpacket or block),
/// so a caller that reads is always heard.
constexpr std::size_t kHeldBytes = kAheadBytes + std::size_t{32} * 1024;

/// What waits to be written never grows past this: answers that would
/// take it further (made from the last read before the line was held) are
/// cut off, as a line that lost them would; the protocol's timers ask
/// again, and the idle limit ends a caller that never reads. Streamed data
/// never comes near it.
constexpr std::size_t kPendingMaxBytes = kHeldBytes + std::size_t{64} * 1024;

/// How often the carrier and the line's output queue are asked for.
constexpr std::int64_t kCheckMillis = 100;

/// After our cancel, the line is read until the caller has been quiet
/// this long (or for kCancelFlushMillis at most).
constexpr std::int64_t kQuietAfterCancelMillis = 300;

/// After our cancel, how long its bytes may take to leave.
constexpr std::int64_t kCancelFlushMillis = kStopGraceMillis;

/// How many times our cancel is said again to a caller that talks on
/// after it (see RepeatCancel).
constexpr int kCancelRepeats = 2;

struct Pump {
  Line* Link = nullptr;
  MachineHandle Machine;
  PumpOptions Options;
  PumpObserver* Observer = nullptr;
  std::vector<std::uint8_t> In = std::vector<std::uint8_t>(kReadBytes);
  std::string Out;          // bytes taken from the machine, to write
  std::size_t OutSent = 0;  // how much of Out has been written
  bool LineUp = true;
  bool NoModemLines = false;  // the line cannot tell its carrier
  bool Stopping = false;      // the pump has cancelled the machine
  bool Streaming = false;     // the machine's last Produce gave bytes
  std::int64_t StartedAt = 0;
  std::int64_t EndedAt = 0;       // when the end was first seen with bytes left
  std::int64_t StoppedAt = 0;     // when the pump cancelled the machine
  std::int64_t CancelledAt = 0;   // when our cancel was last queued
  std::string CancelWords;        // the machine's cancel, to say again
  bool HeardSinceCancel = false;  // the line gave bytes after it
  int CancelRepeats = 0;
  std::int64_t LastInputAt = 0;  // when the line last gave bytes
  std::int64_t LastCheck = 0;
  std::uint64_t LineQueue = 0;  // the line's output queue, last asked
  // The most of the current file's data known to have left for the line,
  // and when that last grew (see Watch).
  std::uint64_t OnLineMost = 0;
  std::int64_t OnLineGrewAt = 0;
  std::uint64_t OnLineMark = 0;  // OnLineMost when OnLineGrewAt was set
  TelnetCodec Telnet;            // used when Options.Telnet
  PumpResult Result;
};

std::size_t Pending(const Pump& p) { return p.Out.size() - p.OutSent; }

// Tells the machine how much of what it gave still waits here.
void NoteUnsent(Pump& p) { p.Machine.Io->Unsent = Pending(p); }

// Drops what waits here and in the line's output queue. Not on a telnet
// line: a cut there could split a doubled 0xFF or a command, and a lone
// IAC would start a command at the caller's end.
void DropPending(Pump& p) {
  if (p.Options.Telnet || !p.LineUp) return;
  p.Out.clear();
  p.OutSent = 0;
  if (p.Link->IsTerminal) SystemCalls.TcFlush(p.Link->WriteFd, TCOFLUSH);
}

// Moves what the machine has to say into the pump: its bytes to our
// buffer, its events and notices to the observer.
void Collect(Pump& p, std::int64_t now) {
  MachineIo& io = *p.Machine.Io;
  if (io.DropUnsent) {
    io.DropUnsent = false;
    DropPending(p);
  }
  if (!p.Stopping && Pending(p) + io.Out.size() > kPendingMaxBytes)
    io.Out.resize(Pending(p) < kPendingMaxBytes ? kPendingMaxBytes - Pending(p)
                                                : 0);
  if (!io.Out.empty()) {
    if (p.LineUp && p.Options.Telnet) {
      TelnetEncode(io.Out.data(), io.Out.size(), p.Out);
    } else if (p.LineUp) {
      p.Out.append(io.Out);
    }
    io.Out.clear();
  }
  if (!p.Telnet.Replies.empty()) {
    if (p.LineUp && Pending(p) + p.Telnet.Replies.size() <= kPendingMaxBytes)
      p.Out.append(p.Telnet.Replies);
    p.Telnet.Replies.clear();
  }
  NoteUnsent(p);
  if (!io.Events.empty()) {
    // The observer may take its time; the events are moved out first so
    // that nothing it does can touch them.
    std::vector<FileEvent> events;
    events.swap(io.Events);
    for (const FileEvent& event : events) {
      // A new file's data, or a resume, counts from its own start.
      if (event.Kind == EventKind::Offered) p.OnLineMost = p.OnLineMark = 0;
      if (event.Kind == EventKind::Started)
        p.OnLineMost = p.OnLineMark = event.Bytes;
      p.Observer->OnEvent(event, now);
    }
  }
  if (!io.Notices.empty()) {
    std::vector<std::string> notices;
    notices.swap(io.Notices);
    for (const std::string& notice : notices) p.Observer->OnNotice(notice);
  }
}

void LineFailed(Pump& p) {
  p.LineUp = false;
  p.Out.clear();
  p.OutSent = 0;
  NoteUnsent(p);
}

void WriteOut(Pump& p) {
  while (p.LineUp && Pending(p) > 0) {
    const ssize_t n = SystemCalls.Write(p.Link->WriteFd,
                                        p.Out.data() + p.OutSent, Pending(p));
    if (n > 0) {
      p.OutSent += static_cast<std::size_t>(n);
      p.Result.BytesToLine += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    LineFailed(p);
  }
  if (p.OutSent == p.Out.size()) {
    p.Out.clear();
    p.OutSent = 0;
  } else if (p.OutSent > kAheadBytes) {
    p.Out.erase(0, p.OutSent);
    p.OutSent = 0;
  }
  NoteUnsent(p);
}

// True while so much waits to be written that the line is not read.
bool Holding(const Pump& p) { return Pending(p) >= kHeldBytes; }

void ReadIn(Pump& p, std::int64_t now) {
  // Never more than the room below kHeldBytes: what one read makes the
  // machine answer is in proportion.
  std::size_t room = p.In.size();
  if (Pending(p) + room > kHeldBytes && Pending(p) < kHeldBytes)
    room = kHeldBytes - Pending(p);
  const ssize_t n = SystemCalls.Read(p.Link->ReadFd, p.In.data(), room);
  if (n > 0) {
    p.Result.BytesFromLine += static_cast<std::size_t>(n);
    p.LastInputAt = now;
    if (p.Stopping) p.HeardSinceCancel = true;
    std::size_t size = static_cast<std::size_t>(n);
    if (p.Options.Telnet) size = TelnetDecode(p.Telnet, p.In.data(), size);
    if (!p.Stopping && size > 0)
      p.Machine.Input(p.Machine.Self, p.In.data(), size, now);
    return;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return;
  LineFailed(p);  // end of file or an error: the caller is gone
}

bool Ended(const Pump& p) { return p.Machine.Io->End != SessionEnd::Running; }

// Stops the transfer from outside: our cancel goes out and the pump waits
// a little for it to leave.
void StopMachine(Pump& p, PumpEnd why, std::int64_t now) {
  if (p.Stopping) return;
  p.Stopping = true;
  p.StoppedAt = now;
  p.CancelledAt = now;
  p.Result.End = why;
  // Data still queued would only delay the cancel.
  DropPending(p);
  NoteUnsent(p);
  if (Ended(p)) return;
  p.Machine.Cancel(p.Machine.Self, now);
  p.CancelWords = p.Machine.Io->Out;
}

// A caller that still talks after our cancel has not acted on it: a
// receiver that empties its input after each block it acknowledges throws
// away a cancel that came in the same read as the block. Once such a
// caller falls quiet again (waiting for the next block, its input
// emptied), the cancel is said again.
void RepeatCancel(Pump& p, std::int64_t now) {
  if (!p.Stopping || !p.LineUp || p.CancelWords.empty()) return;
  if (p.CancelRepeats >= kCancelRepeats || Pending(p) > 0) return;
  if (!p.HeardSinceCancel) return;
  if (now - p.LastInputAt < kQuietAfterCancelMillis) return;
  if (now - p.StoppedAt > kCancelFlushMillis) return;
  ++p.CancelRepeats;
  p.CancelledAt = now;
  p.HeardSinceCancel = false;
  if (p.Options.Telnet) {
    TelnetEncode(p.CancelWords.data(), p.CancelWords.size(), p.Out);
  } else {
    p.Out.append(p.CancelWords);
  }
  WriteOut(p);
}

bool CarrierLost(Pump& p) {
  if (p.NoModemLines) return false;
  const Carrier carrier = ReadCarrier(*p.Link);
  if (carrier == Carrier::Unknown) p.NoModemLines = true;
  return carrier == Carrier::Lost;
}

// The bytes written but not yet sent by the line's device (a terminal's
// output queue, a socket's send queue); 0 where it cannot tell.
std::uint64_t LineQueue(const Line& line) {
  int queued = 0;
  if (SystemCalls.Ioctl(line.WriteFd, TIOCOUTQ, &queued) != 0 || queued < 0)
    return 0;
  return static_cast<std::uint64_t>(queued);
}

// What ends the transfer from outside, asked once a round.
void Watch(Pump& p, std::int64_t now, bool check) {
  if (p.Stopping || Ended(p)) return;
  // The transfer moves on when the machine says so (a protocol answer
  // that gets it further, new good data) and, while a sender streams, when
  // new data of the file leaves for the line: on a slow modem line the
  // receiver's next acknowledgement may be minutes away, and a caller that
  // types instead of receiving never gets that far.
  std::int64_t advanced = p.StartedAt;
  if (p.Machine.Io->AdvancedAt > advanced) advanced = p.Machine.Io->AdvancedAt;
  if (p.OnLineGrewAt > advanced) advanced = p.OnLineGrewAt;
  if (!p.LineUp) {
    StopMachine(p, PumpEnd::LineDropped, now);
  } else if (StopRequested()) {
    StopMachine(p, PumpEnd::Stopped, now);
  } else if (check && p.Options.WatchCarrier && CarrierLost(p)) {
    StopMachine(p, PumpEnd::CarrierLost, now);
  } else if (now - advanced > p.Options.IdleLimitMillis) {
    StopMachine(p, PumpEnd::Idle, now);
  }
}

int PollTimeout(const Pump& p, std::int64_t now) {
  std::int64_t wait = kPollMillis;
  const std::int64_t deadline = p.Machine.Deadline(p.Machine.Self);
  if (deadline != kNever) {
    const std::int64_t until = deadline - now;
    if (until < wait) wait = until < 0 ? 0 : until;
  }
  return static_cast<int>(wait);
}

void PollOnce(Pump& p) {
  struct pollfd fds[2];
  int count = 0;
  int readAt = -1;
  int writeAt = -1;
  if (p.LineUp) {
    readAt = count;
    // Held: only a hang-up or an error is asked for (those always come).
    fds[count++] = {p.Link->ReadFd, static_cast<short>(Holding(p) ? 0 : POLLIN),
                    0};
    // A streaming machine is asked for more as soon as the line can
    // take it, not at the next timer.
    if (Pending(p) > 0 || p.Streaming) {
      if (p.Link->WriteFd == p.Link->ReadFd) {
        fds[readAt].events |= POLLOUT;
        writeAt = readAt;
      } else {
        writeAt = count;
        fds[count++] = {p.Link->WriteFd, POLLOUT, 0};
      }
    }
  }
  const int ready = SystemCalls.Poll(fds, static_cast<nfds_t>(count),
                                     PollTimeout(p, NowMillis()));
  if (ready <= 0) return;  // a timer is due, or EINTR: a stop request
  const std::int64_t now = NowMillis();
  if (readAt >= 0 && (fds[readAt].revents & (POLLIN | POLLHUP | POLLERR)))
    ReadIn(p, now);
  Collect(p, now);
  if (writeAt >= 0 && (fds[writeAt].revents & (POLLOUT | POLLERR))) WriteOut(p);
}

// Lets the machine stream while the line takes more.
void Fill(Pump& p, std::int64_t now) {
  if (p.Stopping || Ended(p) || !p.LineUp) {
    p.Streaming = false;
    return;
  }
  if (Pending(p) >= kAheadBytes) return;
  p.Machine.Produce(p.Machine.Self, kAheadBytes - Pending(p), now);
  p.Streaming = !p.Machine.Io->Out.empty();
  Collect(p, now);
  WriteOut(p);
}

// True when nothing more is to be done: the machine has ended (or was
// stopped) and its last bytes are out, or the line is gone. A line that
// takes no more (a caller gone but its end still open) gets a grace for
// those last bytes.
bool Done(Pump& p, std::int64_t now) {
  if (!p.LineUp) return Ended(p) || p.Stopping;
  if (!Ended(p) && !p.Stopping) return false;
  // After our cancel the line is read on (and what comes thrown away)
  // until the caller falls quiet: a sender blocked writing to us reads
  // our cancel only once its writes go through.
  if (Pending(p) == 0 && p.Stopping) {
    const std::int64_t quietSince =
        p.LastInputAt > p.CancelledAt ? p.LastInputAt : p.CancelledAt;
    return now - quietSince >= kQuietAfterCancelMillis ||
           now - p.StoppedAt > kCancelFlushMillis;
  }
  if (Pending(p) == 0) return true;
  if (p.EndedAt == 0) p.EndedAt = now;
  // Our own cancel always gets its grace; a machine's last words only
  // until a stop is asked for.
  if (!p.Stopping && StopRequested()) return true;
  return now - p.EndedAt > kCancelFlushMillis;
}

}  // namespace

std::int64_t NowMillis() { return MonotonicNanos() / 1000000; }

PumpResult RunPump(Line& line, MachineHandle machine,
                   const PumpOptions& options, PumpObserver& observer) {
  auto pump = std::make_unique<Pump>();
  Pump& p = *pump;
  p.Link = &line;
  p.Machine = machine;
  p.Options = options;
  p.Observer = &observer;
  p.StartedAt = NowMillis();
  if (options.Telnet) TelnetOpen(p.Telnet);
  machine.Start(machine.Self, p.StartedAt);
  Collect(p, p.StartedAt);
  WriteOut(p);
  for (;;) {
    Fill(p, NowMillis());
    PollOnce(p);
    std::int64_t now = NowMillis();
    if (!p.Stopping && !Ended(p) && now >= machine.Deadline(machine.Self)) {
      machine.Tick(machine.Self, now);
      Collect(p, now);
      WriteOut(p);
    }
    const bool check = now - p.LastCheck >= kCheckMillis;
    if (check) {
      p.LastCheck = now;
      p.LineQueue = p.LineUp ? LineQueue(line) : 0;
    }
    Watch(p, now, check);
    Collect(p, now);
    WriteOut(p);
    const std::uint64_t queued = Pending(p) + p.LineQueue;
    const std::uint64_t offset = machine.Io->FileOffset;
    const std::uint64_t onLine = offset > queued ? offset - queued : 0;
    // New data on the line counts as the machines count it: at least
    // kAdvanceBytes of it (the machine's own advance takes a file's end).
    if (onLine > p.OnLineMost) p.OnLineMost = onLine;
    if (p.OnLineMost - p.OnLineMark >= kAdvanceBytes) {
      p.OnLineMark = p.OnLineMost;
      p.OnLineGrewAt = now;
    }
    observer.OnRound(now, onLine);
    RepeatCancel(p, now);
    if (Done(p, now)) break;
  }
  // The notices not shown, counted.
  for (const std::string& line : UnshownNotices(*machine.Io))
    observer.OnNotice(line);
  if (p.LineUp) DrainLine(line, kDrainMillis);
  return p.Result;
}

}  // namespace vizave
