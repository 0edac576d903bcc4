// entry.cc - zapta-relay: a node's serial line owned for a DOS emulator,
// handed to the driver for each run.
//
//   zapta-relay serve DEVICE LINK SOCKET
//   zapta-relay hold SOCKET PROGRAM [ARGUMENT...]
//
// `serve` owns DEVICE, gives the emulator its COM port at LINK and hands
// the line to whoever holds it through SOCKET, until SIGTERM, SIGINT or
// SIGHUP. `hold` holds the line and runs PROGRAM (an exact path) while it
// does, with its exit code as its own. Exit codes: 0 (serve ended by a
// signal), PROGRAM's (hold), 1 a failure, told on standard error, 2 bad
// arguments.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "hold.h"
#include "program_version.h"
#include "relay_line.h"
#include "system.h"

namespace {

constexpr int kHoldWaitMillis = 10000;
volatile std::sig_atomic_t StopRelay = 0;

void Stop(int /*signal*/) { StopRelay = 1; }

int Usage(FILE* to, int code) {
  std::fputs(
      "usage: zapta-relay serve DEVICE LINK SOCKET\n"
      "       zapta-relay hold SOCKET PROGRAM [ARGUMENT...]\n"
      "serve: owns the line DEVICE, gives a DOS emulator its COM port at\n"
      "LINK (a pseudo-terminal) and hands the line over through SOCKET.\n"
      "hold: holds the line from the emulator while PROGRAM runs.\n",
      to);
  return code;
}

int Fail(const std::string& reason) {
  std::fprintf(stderr, "zapta-relay: %s\n", reason.c_str());
  return 1;
}

int Serve(const RelayPaths& paths) {
  struct sigaction stop {};
  stop.sa_handler = Stop;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SystemCalls.SigAction(signal, &stop, nullptr);
  }
  // A run that hangs up before reading "held" must not end the relay.
  SystemCalls.Signal(SIGPIPE, SIG_IGN);
  RelayLine line;
  std::string error;
  if (!OpenRelayLine(paths, &line, &error)) return Fail(error);
  std::fprintf(stderr, "zapta-relay: %s is the emulator's COM port on %s\n",
               paths.Link.c_str(), paths.Device.c_str());
  const bool ran = RunRelayLine(&line, &StopRelay, &error);
  CloseRelayLine(&line);
  return ran ? 0 : Fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    return Usage(stdout, 0);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("zapta-relay %s\n", kProgramVersion);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "serve") == 0) {
    return Serve(RelayPaths{argv[2], argv[3], argv[4]});
  }
  if (argc >= 4 && std::strcmp(argv[1], "hold") == 0) {
    int holder = -1;
    std::string error;
    if (!HoldLine(argv[2], kHoldWaitMillis, &holder, &error)) {
      return Fail(error);
    }
    const int code = RunHolding(argv + 3, &error);
    if (!error.empty()) return Fail(error);
    return code;
  }
  return Usage(stderr, 2);
}
