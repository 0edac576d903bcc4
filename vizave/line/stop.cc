// stop.cc - the stop flag and its signal handlers.
//
// SIGXFSZ is ignored: an upload or a log past a file-size limit fails
// with EFBIG ("File too large"), which the engine reports, instead of
// killing it with the upload stored and no log.
//
// The parent check: PR_SET_PDEATHSIG covers a parent that ends after the
// request, and comparing getppid() with the id the driver handed down
// covers one that ended before it. A parent gone before is seen as a new
// parent (init, or a subreaper): the id read a moment before would be
// that new one too, so only the driver's own word tells. When the parent
// is another process, the driver is taken as gone only when it has ended
// (no such process, or a zombie): a wrapper between the two still runs.
#include "line/stop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/engine_command.h"
#include "system.h"

namespace vizave {
namespace {

volatile sig_atomic_t StopFlag = 0;
// The parent seen as the engine began, and the driver's word; 0 unknown.
pid_t ParentBefore = 0;
pid_t ParentGiven = 0;

void OnStopSignal(int) { StopFlag = 1; }

// The process id the driver handed down, or 0 when there is none (the
// engine run by hand) or it is not a positive decimal number.
pid_t GivenParent() {
  const char* text = SystemCalls.GetEnv(kEngineParentIdVariable);
  if (text == nullptr || *text < '0' || *text > '9') return 0;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0 ||
      static_cast<pid_t>(value) != value)
    return 0;
  return static_cast<pid_t>(value);
}

// True when process `id` has ended: it is not there, or only as a zombie
// its parent has not yet reaped (a killed driver is one for a while).
bool ProcessEnded(pid_t id) {
  if (SystemCalls.Kill(id, 0) != 0) return errno == ESRCH;
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(id));
  const int fd = SystemCalls.Open(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  char text[512];
  std::size_t length = 0;
  while (length < sizeof text - 1) {
    const ssize_t n =
        SystemCalls.Read(fd, text + length, sizeof text - 1 - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<std::size_t>(n);
  }
  SystemCalls.Close(fd);
  text[length] = '\0';
  // "<pid> (<name>) <state> ...": the name may hold blanks and ')'.
  const char* close = std::strrchr(text, ')');
  return close != nullptr && close[1] == ' ' &&
         (close[2] == 'Z' || close[2] == 'X');
}

}  // namespace

void InstallStopHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  SystemCalls.SigAction(SIGINT, &action, nullptr);
  SystemCalls.SigAction(SIGTERM, &action, nullptr);
  SystemCalls.SigAction(SIGHUP, &action, nullptr);
  SystemCalls.Signal(SIGPIPE, SIG_IGN);
  SystemCalls.Signal(SIGXFSZ, SIG_IGN);
}

bool StopWhenParentEnds() {
  ParentBefore = SystemCalls.GetPPid();
  SystemCalls.Prctl(PR_SET_PDEATHSIG, SIGTERM);
  ParentGiven = GivenParent();
  if (!ParentGone()) return true;
  StopFlag = 1;
  return false;
}

bool ParentGone() {
  if (ParentBefore == 0) return false;
  const pid_t parent = SystemCalls.GetPPid();
  // A driver that is not the parent but still runs has a program of its
  // own in between (a wrapper script that did not exec): that one's end
  // is what the signal then tells.
  return ParentGiven != 0 ? parent != ParentGiven && ProcessEnded(ParentGiven)
                          : parent != ParentBefore;
}

bool StopRequested() { return StopFlag != 0; }

}  // namespace vizave
