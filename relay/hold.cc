// hold.cc - holding the relay's line for one run of the driver.
//
// Rule kept: the program runs only once the relay has said "held"; any
// other answer, or none, and it does not run at all.
#include "hold.h"

#include <cerrno>
#include <cstring>

#include "platform/spawn.h"
#include "system.h"

bool HoldLine(const char* socketPath, int waitMillis, int* holder,
              std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(socketPath);
  if (length >= sizeof address.sun_path) {
    *error =
        std::string("the relay's socket name is too long (") + socketPath + ")";
    return false;
  }
  std::memcpy(address.sun_path, socketPath, length + 1);
  // Not close-on-exec: the program and the engine it starts inherit it.
  const int fd = SystemCalls.Socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || SystemCalls.Connect(fd, reinterpret_cast<sockaddr*>(&address),
                                    sizeof address) != 0) {
    *error = std::string("no relay holds the line at ") + socketPath + ": " +
             std::strerror(errno);
    if (fd >= 0) SystemCalls.Close(fd);
    return false;
  }
  char answer[8] = {};
  std::size_t got = 0;
  while (got < 5) {
    pollfd wait = {fd, POLLIN, 0};
    const int ready = SystemCalls.Poll(&wait, 1, waitMillis);
    if (ready < 0 && errno == EINTR) continue;
    const ssize_t now =
        ready > 0 ? SystemCalls.Read(fd, answer + got, 5 - got) : 0;
    if (now <= 0) break;
    got += static_cast<std::size_t>(now);
  }
  if (got != 5 || std::memcmp(answer, "held\n", 5) != 0) {
    *error = std::string("the relay at ") + socketPath +
             " did not hand the line over (another run holds it?)";
    SystemCalls.Close(fd);
    return false;
  }
  *holder = fd;
  return true;
}

int RunHolding(const char* const* arguments, std::string* error) {
  const ChildRun run = RunChildProgram(arguments[0], arguments);
  if (run.StartError != 0) {
    *error = std::string("cannot start ") + arguments[0] + " (start error " +
             std::to_string(run.StartError) + ")";
    return 1;
  }
  const int type = run.Termination >> 8;
  const int code = run.Termination & 0xFF;
  if (type == kNormalEnding) return code;
  if (type == kBreakEnding) return 128 + SIGINT;
  return 128 + code;
}
