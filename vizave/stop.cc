// stop.cc - the stop flag and its signal handlers.
//
// Children get the default dispositions back before exec (child.cc), so
// lrzsz still dies of SIGPIPE and of the terminal's Ctrl-C as it expects.
#include "stop.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vizave {
namespace {

volatile sig_atomic_t StopFlag = 0;

void OnStopSignal(int) { StopFlag = 1; }

}  // namespace

void InstallStopHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void StopWhenParentEnds() {
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have ended before the request was made.
  if (getppid() != parent) StopFlag = 1;
}

bool StopRequested() { return StopFlag != 0; }

}  // namespace vizave
