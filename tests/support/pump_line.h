// pump_line.h - what the tests of the real pump share: a socket pair as
// the line, the engine's end non-blocking as the pump wants it and the
// other end the test's peer, and an observer that takes no notice (a test
// overrides what it watches).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "line/line.h"
#include "line/pump.h"

namespace test {

/// One end of a socket pair as the engine's line; the test holds the
/// other. Both ends are closed at the end of the pair's life, unless the
/// test closed one first (and set it to -1).
struct PumpLine {
  vizave::Line Engine;
  int Peer = -1;

  /// `peerNonBlocking`: the peer's end too, for a peer that runs a pump
  /// of its own.
  explicit PumpLine(bool peerNonBlocking = false) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
      ADD_FAILURE() << "no socket pair";
      return;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    if (peerNonBlocking) {
      ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    }
    Engine.Device = "test";
    Engine.ReadFd = Engine.WriteFd = fds[0];
    Peer = fds[1];
  }
  ~PumpLine() {
    if (Engine.ReadFd >= 0) ::close(Engine.ReadFd);
    if (Peer >= 0) ::close(Peer);
  }
  PumpLine(const PumpLine&) = delete;
  PumpLine& operator=(const PumpLine&) = delete;

  /// Ends both directions of the engine's end: the peer's reads end.
  void HangUp() const { ::shutdown(Engine.ReadFd, SHUT_RDWR); }
};

/// An observer that takes no notice of anything.
struct QuietObserver : vizave::PumpObserver {
  void OnEvent(const vizave::FileEvent&, std::int64_t) override {}
  void OnNotice(const std::string&) override {}
  void OnRound(std::int64_t, std::uint64_t) override {}
};

}  // namespace test
