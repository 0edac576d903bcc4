// relay.cc - the poll loop between the line and lrzsz.
//
// All descriptors are non-blocking; each direction has one fixed buffer and
// a source is only read while its buffer has room, so neither side can
// stall the other. Ending lrzsz: SIGTERM, a grace period, then SIGKILL.
#include "relay.h"

#include <poll.h>
#include <signal.h>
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
  Buffer ToLine;
  bool LineUp = true;
  bool Exited = false;
  bool Ending = false;  // lrzsz has been told to stop
  RelayResult Result;
  std::int64_t LastTraffic = 0;
  std::int64_t ExitedAt = 0;
  std::int64_t TermAt = 0;
  std::int64_t LastCheck = 0;  // when the carrier and lrzsz were last asked
  bool NoModemLines = false;   // the line refused to give its modem lines
  std::uint64_t Unsent = 0;    // lrzsz's bytes not yet on the line
  CallerWatch Caller;          // the caller's cancel and refusals
};

// How often, at most, the carrier and lrzsz's end are asked for while
// data flows: asking on every round costs two system calls a block.
constexpr std::int64_t kCheckMillis = 50;

// True when it is time to ask again; an ended pipe or a stop asks at once.
bool TimeToCheck(Relay& r, std::int64_t now) {
  if (r.Lrzsz->Out < 0 || r.Ending || !r.LineUp ||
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
  }
}

void BeginEnding(Relay& r, RelayEnd why) {
  if (r.Ending || r.Exited) return;
  r.Ending = true;
  r.Result.End = why;
  r.TermAt = MonotonicNanos();
  kill(r.Lrzsz->Pid, SIGTERM);
}

// One poll round: moves what can be moved.
void PollOnce(Relay& r) {
  enum { LineIn, LineOut, ChildIn, ChildOut, ChildErr, Count };
  struct pollfd fds[Count];
  bool wantLineIn = r.LineUp && Room(r.ToChild) > 0;
  bool wantChildOut = r.Lrzsz->Out >= 0 && Room(r.ToLine) > 0;
  fds[LineIn] = {wantLineIn ? r.Link->ReadFd : -1, POLLIN, 0};
  fds[LineOut] = {r.LineUp && !Empty(r.ToLine) ? r.Link->WriteFd : -1, POLLOUT,
                  0};
  fds[ChildIn] = {r.Lrzsz->In >= 0 && !Empty(r.ToChild) ? r.Lrzsz->In : -1,
                  POLLOUT, 0};
  fds[ChildOut] = {wantChildOut ? r.Lrzsz->Out : -1, POLLIN, 0};
  fds[ChildErr] = {r.Lrzsz->Err, POLLIN, 0};
  if (poll(fds, Count, kPollMillis) < 0) return;  // EINTR: a stop request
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
      if (r.Lrzsz->In < 0) r.ToChild.Head = r.ToChild.Tail = 0;
    } else if (io != Io::Again) {
      r.LineUp = false;
    }
  }
  if (fds[LineOut].revents != 0) {
    Io io = WriteFrom(r.Link->WriteFd, r.ToLine, moved);
    if (io == Io::Moved) {
      r.Result.BytesToLine += moved;
      r.LastTraffic = now;
    } else if (io != Io::Again) {
      r.LineUp = false;
    }
  }
  if (fds[ChildIn].revents != 0 &&
      WriteFrom(r.Lrzsz->In, r.ToChild, moved) == Io::Failed) {
    close(r.Lrzsz->In);  // lrzsz no longer reads: nothing more to give it
    r.Lrzsz->In = -1;
    r.ToChild.Head = r.ToChild.Tail = 0;
  }
  if (fds[ChildOut].revents != 0) {
    Io io = ReadInto(r.Lrzsz->Out, r.ToLine, moved);
    if (io == Io::Closed || io == Io::Failed) {
      close(r.Lrzsz->Out);
      r.Lrzsz->Out = -1;
    }
    if (!r.LineUp) r.ToLine.Head = r.ToLine.Tail = 0;
  }
  if (fds[ChildErr].revents != 0) DrainStderr(r);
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
             static_cast<std::int64_t>(kIdleLimitSeconds) * 1000 *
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
  bool flushed =
      r.Lrzsz->Out < 0 && (Empty(r.ToLine) || !r.LineUp) && r.Lrzsz->Err < 0;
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
  DrainStderr(r);
  EndProgress(tracker, MonotonicNanos());
  if (r.LineUp) DrainLine(line, kDrainMillis);
  CloseChildPipes(child);
  return r.Result;
}

}  // namespace vizave
