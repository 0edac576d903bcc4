// relay_line.h - a node's serial line owned for a DOS emulator, handed to
// one run of the driver at a time.
//
// The relay keeps the line's device open for as long as it runs and gives
// the emulator a COM port of its own: a pseudo-terminal whose slave is
// reached by a link at a fixed path. Bytes pass between the two while no
// run holds the line. A run holds it by connecting to the relay's socket
// and reading "held"; from then until that connection closes, the relay
// reads nothing from the device (every byte is the engine's) and passes
// nothing on to it: what the emulator writes meanwhile is read and
// dropped. Before it answers "held", what the emulator had already written
// goes out to the line. The device is never closed in between, so its
// modem lines stay as they were, and the pseudo-terminal stays open, so
// the emulator sees no hang-up. The output speed the emulator sets on its
// COM port is set on the device too.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

struct RelayPaths {
  /// The line's device, `/dev/ttyS0`.
  std::string Device;
  /// The link to the emulator's COM port (`$_com1` names it).
  std::string Link;
  /// The socket a run connects to, to hold the line.
  std::string Socket;
};

struct RelayLine {
  int Device = -1;
  /// The pseudo-terminal's two sides; the relay keeps the slave open too.
  int Master = -1;
  int Slave = -1;
  int Listener = -1;
  /// The connection of the run that holds the line; -1 when none does.
  int Holder = -1;
  /// The output speed last carried over from the emulator's side.
  unsigned Speed = 0;
  /// Bytes of the emulator's dropped during the current hold.
  std::size_t Dropped = 0;
  /// What the relay made and removes at its end.
  bool LinkMade = false;
  bool SocketMade = false;
  RelayPaths Paths;
};

/// Opens the device, sets it raw (and CLOCAL, so that a caller's hang-up
/// does not close it under the relay), makes the pseudo-terminal and its
/// link and starts listening on the socket. False with the reason when any
/// of this fails; what was made is undone then.
bool OpenRelayLine(const RelayPaths& paths, RelayLine* line,
                   std::string* error);

/// Passes bytes and hands the line over until `stop` is set (by a signal)
/// or the device fails; false with the reason in the second case. Each
/// hand-over and return is reported on standard error.
bool RunRelayLine(RelayLine* line, const volatile std::sig_atomic_t* stop,
                  std::string* error);

/// Closes everything and removes the link and the socket.
void CloseRelayLine(RelayLine* line);
