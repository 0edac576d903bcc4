// relay.cc - the poll loop between the line and lrzsz.
//
// All the relay's descriptors are non-blocking; each direction has one
// fixed buffer and a source is only read while its buffer has room, so
// neither side can stall the other. What was read is passed on in the same
// round, which saves a wake-up per block of a stop-and-wait protocol. Once
// the line is gone, what lrzsz still writes for it is read and thrown away,
// so lrzsz is never left blocked on a full pipe. Ending lrzsz: SIGTERM, a
// grace period, then SIGKILL.
#include "relay.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "caller_watch.h"
#include "clock.h"
#include "engine_limits.h"
#include "stop.h"

namespace vizave {
namespace {

constexpr std::int64_t kNanosPerMilli = 1000000;

struct Buffer {
  char Data[kRelayBufferBytes];
  std::size_t Head = 0;
  std::size_t Tail = 0;
};

std::size_t Room(const Buffer& b) { return sizeof b.Data - b.Tail; }
bool Empty(const Buffer& b) { return b.Head == b.Tail; }

void Consumed(Buffer& b, std::size_t n) {
  b.Head += n;
  if (b.Head == b.Tail) {
    b.Head = b.Tail = 0;
  } else if (b.Head > sizeof b.Data / 2) {
    std::memmove(b.Data, b.Data + b.Head, b.Tail - b.Head);
    b.Tail -= b.Head;
    b.Head = 0;
  }
}

enum class Io { Moved, Again, Closed, Failed };

// Reads into the buffer's free room.
Io ReadInto(int fd, Buffer& b, std::size_t& moved) {
  ssize_t n = read(fd, b.Data + b.Tail, Room(b));
  if (n > 0) {
    b.Tail += static_cast<std::size_t>(n);
    moved = static_cast<std::size_t>(n);
    return Io::Moved;
  }
  if (n == 0) return Io::Closed;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
    return Io::Again;
  return Io::Failed;
}

Io WriteFrom(int fd, Buffer& b, std::size_t& moved) {
  ssize_t n = write(fd, b.Data + b.Head, b.Tail - b.Head);
  if (n > 0) {
    Consumed(b, static_cast<std::size_t>(n));
    moved = static_cast<std::size_t>(n);
    return Io::Moved;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return Io::Again;
  return Io::Failed;
}

// The relay's whole state, so the steps below stay short.
struct Relay {
  Line* Link = nullptr;
  Child* Lrzsz = nullptr;
  RelayOptions Options;
  ProgressTracker* Tracker = nullptr;
  Buffer ToChild;
  Buffer ToLine;  // used only when lrzsz's stdout is a pipe
  bool LineUp = true;
  bool LooksEnded = false;  // lrzsz exited or closed a pipe: ask at once
  int ExitFd = -1;          // a pidfd of lrzsz, readable once it has exited
  std::int64_t LastErrRead = 0;  // when lrzsz's stderr was last read
  bool Exited = false;
  bool Ending = false;  // lrzsz has been told to stop
  RelayResult Result;
  std::int64_t LastTraffic = 0;  // the last sign of life (RelayOptions)
  std::int64_t ExitedAt = 0;
  std::int64_t TermAt = 0;
  std::int64_t LastCheck = 0;  // when the carrier and lrzsz were last asked
  bool NoModemLines = false;   // the line refused to give its modem lines
  std::uint64_t Unsent = 0;    // lrzsz's bytes not yet on the line
  CallerWatch Caller;          // the caller's cancel and refusals
};

// How often, at most, the carrier and lrzsz's end are asked for, and
// lrzsz's messages read, while data flows: lrzsz writes a progress line a
// block, and waking for each would cost a poll round and two system calls
// a block. The pidfd tells at once when lrzsz has exited.
constexpr std::int64_t kCheckMillis = 50;

// True when it is time to ask again; an ended pipe or a stop asks at once.
bool TimeToCheck(Relay& r, std::int64_t now) {
  if (r.LooksEnded || r.Ending || !r.LineUp ||
      now - r.LastCheck >= kCheckMillis * kNanosPerMilli) {
    r.LastCheck = now;
    return true;
  }
  return false;
}

void CopyProgress(Relay& r, const char* data, std::size_t size) {
  r.Tracker->CallerRefusals = r.Caller.Refusals;
  FeedProgress(*r.Tracker, data, size, MonotonicNanos());
  if (!r.Options.CopyProgress) return;
  ssize_t ignored = write(STDERR_FILENO, data, size);
  (void)ignored;
}

void DrainStderr(Relay& r) {
  char chunk[4096];
  r.LastErrRead = MonotonicNanos();
  while (r.Lrzsz->Err >= 0) {
    ssize_t n = read(r.Lrzsz->Err, chunk, sizeof chunk);
    if (n > 0) {
      CopyProgress(r, chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    close(r.Lrzsz->Err);
    r.Lrzsz->Err = -1;
    r.LooksEnded = true;
  }
}

void BeginEnding(Relay& r, RelayEnd why) {
  if (r.Ending || r.Exited) return;
  r.Ending = true;
  r.Result.End = why;
  r.TermAt = MonotonicNanos();
  kill(r.Lrzsz->Pid, SIGTERM);
}

void LineFailed(Relay& r) {
  r.LineUp = false;
  r.ToLine.Head = r.ToLine.Tail = 0;
}

// Gives lrzsz what came from the line; a closed stdin takes no more.
void FeedChild(Relay& r) {
  std::size_t moved = 0;
  if (r.Lrzsz->In < 0 || Empty(r.ToChild)) return;
  if (WriteFrom(r.Lrzsz->In, r.ToChild, moved) == Io::Failed) {
    close(r.Lrzsz->In);  // lrzsz no longer reads: nothing more to give it
    r.Lrzsz->In = -1;
  }
  if (r.Lrzsz->In < 0) r.ToChild.Head = r.ToChild.Tail = 0;
}

// Passes what lrzsz wrote on its stdout pipe to the line.
void FeedLine(Relay& r) {
  std::size_t moved = 0;
  if (!r.LineUp || Empty(r.ToLine)) return;
  Io io = WriteFrom(r.Link->WriteFd, r.ToLine, moved);
  if (io == Io::Moved) {
    r.Result.BytesToLine += moved;
  } else if (io != Io::Again) {
    LineFailed(r);
  }
}

// One poll round: moves what can be moved.
void PollOnce(Relay& r) {
  enum { LineIn, LineOut, ChildIn, ChildOut, ChildErr, ChildExit, Count };
  struct pollfd fds[Count];
  bool wantLineIn = r.LineUp && Room(r.ToChild) > 0;
  bool wantChildOut = r.Lrzsz->Out >= 0 && Room(r.ToLine) > 0;
  fds[LineIn] = {wantLineIn ? r.Link->ReadFd : -1, POLLIN, 0};
  fds[LineOut] = {r.LineUp && !Empty(r.ToLine) ? r.Link->WriteFd : -1, POLLOUT,
                  0};
  fds[ChildIn] = {r.Lrzsz->In >= 0 && !Empty(r.ToChild) ? r.Lrzsz->In : -1,
                  POLLOUT, 0};
  fds[ChildOut] = {wantChildOut ? r.Lrzsz->Out : -1, POLLIN, 0};
  // lrzsz's messages are read every kCheckMillis while it runs, at once
  // when it is ending; without a pidfd, at once always.
  const std::int64_t errDue = r.LastErrRead + kCheckMillis * kNanosPerMilli;
  const std::int64_t before = MonotonicNanos();
  const bool readErr = r.ExitFd < 0 || r.Exited || r.Ending || !r.LineUp ||
                       r.LooksEnded || before >= errDue;
  int timeout = kPollMillis;
  if (!readErr && r.Lrzsz->Err >= 0) {
    const std::int64_t untilDue = (errDue - before) / kNanosPerMilli + 1;
    if (untilDue < timeout) timeout = static_cast<int>(untilDue);
  }
  fds[ChildErr] = {readErr ? r.Lrzsz->Err : -1, POLLIN, 0};
  fds[ChildExit] = {r.Exited ? -1 : r.ExitFd, POLLIN, 0};
  if (poll(fds, Count, timeout) < 0) return;  // EINTR: a stop request
  std::size_t moved = 0;
  std::int64_t now = MonotonicNanos();
  if (fds[LineIn].revents != 0) {
    Io io = ReadInto(r.Link->ReadFd, r.ToChild, moved);
    if (io == Io::Moved) {
      r.Result.BytesFromLine += moved;
      r.LastTraffic = now;
      if (r.Options.WatchCaller) {
        WatchCaller(r.Caller, r.ToChild.Data + r.ToChild.Tail - moved, moved);
        if (r.Caller.Cancelled) BeginEnding(r, RelayEnd::Cancelled);
      }
    } else if (io != Io::Again) {
      LineFailed(r);
    }
  }
  if (fds[LineIn].revents != 0 || fds[ChildIn].revents != 0) FeedChild(r);
  if (fds[ChildOut].revents != 0) {
    Io io = ReadInto(r.Lrzsz->Out, r.ToLine, moved);
    if (io == Io::Closed || io == Io::Failed) {
      close(r.Lrzsz->Out);
      r.Lrzsz->Out = -1;
      r.LooksEnded = true;
    }
    if (!r.LineUp) r.ToLine.Head = r.ToLine.Tail = 0;
  }
  if (fds[ChildOut].revents != 0 || fds[LineOut].revents != 0) FeedLine(r);
  if (fds[ChildExit].revents != 0) r.LooksEnded = true;
  if (fds[ChildErr].revents != 0) {
    DrainStderr(r);
    // sz getting further through its files is a sign of life too: the
    // line is taking what sz writes.
    if (!r.Tracker->Receiving && r.Tracker->LastAdvanceNanos > r.LastTraffic)
      r.LastTraffic = r.Tracker->LastAdvanceNanos;
  }
}

// True when the line says its carrier is gone. A line that cannot tell
// (a pseudo-terminal, a pipe) is not asked again.
bool CarrierLost(Relay& r) {
  if (r.NoModemLines) return false;
  const Carrier carrier = ReadCarrier(*r.Link);
  if (carrier == Carrier::Unknown) r.NoModemLines = true;
  return carrier == Carrier::Lost;
}

// Decides whether the transfer must be stopped now.
void Watch(Relay& r, std::int64_t now, bool check) {
  if (r.Exited || r.Ending) return;
  if (!r.LineUp) {
    BeginEnding(r, RelayEnd::LineDropped);
  } else if (StopRequested()) {
    BeginEnding(r, RelayEnd::Stopped);
  } else if (check && r.Options.WatchCarrier && CarrierLost(r)) {
    BeginEnding(r, RelayEnd::CarrierLost);
  } else if (now - r.LastTraffic >
             static_cast<std::int64_t>(r.Options.IdleLimitSeconds) * 1000 *
                 kNanosPerMilli) {
    BeginEnding(r, RelayEnd::Idle);
  }
}

// True when nothing more is to be done.
bool Done(Relay& r, std::int64_t now, bool check) {
  if (!r.Exited) {
    if (check && ReapChild(*r.Lrzsz, false, r.Result.WaitStatus)) {
      r.Exited = true;
      r.ExitedAt = now;
    } else if (r.Ending && now - r.TermAt > kStopGraceMillis * kNanosPerMilli) {
      kill(r.Lrzsz->Pid, SIGKILL);
      ReapChild(*r.Lrzsz, true, r.Result.WaitStatus);
      r.Exited = true;
      r.ExitedAt = now;
    }
    if (!r.Exited) return false;
  }
  bool flushed = r.Lrzsz->Out < 0 && Empty(r.ToLine) && r.Lrzsz->Err < 0;
  return flushed || now - r.ExitedAt > kDrainMillis * kNanosPerMilli;
}

}  // namespace

bool LrzszSucceeded(const RelayResult& result) {
  return result.End == RelayEnd::Finished && WIFEXITED(result.WaitStatus) &&
         WEXITSTATUS(result.WaitStatus) == 0;
}

RelayResult RunRelay(Line& line, Child& child, const RelayOptions& options,
                     ProgressTracker& tracker) {
  // The buffers are large: keep them off the stack.
  auto relay = std::make_unique<Relay>();
  Relay& r = *relay;
  r.Link = &line;
  r.Lrzsz = &child;
  r.Options = options;
  r.Tracker = &tracker;
  r.LastTraffic = MonotonicNanos();
  r.ExitFd = static_cast<int>(syscall(SYS_pidfd_open, child.Pid, 0));
  for (;;) {
    PollOnce(r);
    const std::int64_t now = MonotonicNanos();
    const bool check = TimeToCheck(r, now);
    if (options.Display != nullptr && options.Display->Fd >= 0) {
      if (check)
        r.Unsent =
            BytesNotOnLine(child.Out, r.ToLine.Tail - r.ToLine.Head, line);
      DrawTransfer(*options.Display, tracker, now, r.Unsent);
    }
    Watch(r, now, check);
    if (Done(r, now, check)) break;
  }
  if (r.ExitFd >= 0) close(r.ExitFd);
  DrainStderr(r);
  EndProgress(tracker, MonotonicNanos());
  if (r.LineUp) DrainLine(line, kDrainMillis);
  CloseChildPipes(child);
  return r.Result;
}

}  // namespace vizave
