// system_log.cc - a datagram to the system logger, never waiting on it.
#include "log/system_log.h"

#include <cstring>

#include "system.h"

namespace vizave {

namespace {
/// Facility user (1), times 8.
constexpr int kFacilityUser = 8;
}  // namespace

// The priority is facility plus severity: Warning gives 8 + 4, so the text starts with "<12>", and
// Notice gives "<13>".
std::string SystemLogDatagram(LogSeverity severity, int pid,
                              const std::string& message) {
  return "<" + std::to_string(kFacilityUser + static_cast<int>(severity)) +
         ">vizave.com[" + std::to_string(pid) + "]: " + message;
}

// Opens, connects and closes a socket for each message, so no descriptor is held between calls and
// a restarted logger is found again.
bool SendToSystemLog(LogSeverity severity, const std::string& message,
                     const char* socketPath) {
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(socketPath);
  // Equality is refused too: the copy below takes length + 1 bytes, the last being the terminating
  // zero.
  if (length >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath, length + 1);
  const int fd =
      SystemCalls.Socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = false;
  if (SystemCalls.Connect(fd,
                          reinterpret_cast<const struct sockaddr*>(&address),
                          sizeof address) == 0) {
    const std::string datagram = SystemLogDatagram(
        severity, static_cast<int>(SystemCalls.GetPid()), message);
    sent = SystemCalls.Write(fd, datagram.data(), datagram.size()) ==
           static_cast<ssize_t>(datagram.size());
  }
  // Runs after a failed connect as well, so the descriptor does not leak.
  SystemCalls.Close(fd);
  return sent;
}

}  // namespace vizave
