// serial_line_test.cc - whether the line of some port is the console: the
// standard input ("-") or a named device that is the session's terminal.
// The terminals are made up through the system call table.
#include "serial/serial_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system_calls.h"

// Checks SomeLineIsConsole against made-up terminals, without needing real ones. Each table row
// sets port variables in the environment and describes the three standard handles in the global
// Handles. The fakes put into SystemCalls answer from Handles and from kDevices, so a device
// matches a handle when their device numbers agree. The fakes must be in place before the call,
// and the fixture puts the real table back afterwards because it is shared by the whole process.
extern char** environ;

namespace {

constexpr pid_t kOurSession = 100;

// What each standard handle is: a terminal of which session, which device.
struct Handle {
  // When this is false the fakes ignore the other two fields: the handle has no session and looks
  // like a FIFO.
  bool Terminal;
  pid_t Session;
  dev_t Device;
};
// Indexed by descriptor, 0 to 2. The fakes capture nothing and read this global at each call, so a
// row only has to refill it.
Handle Handles[3];

// The character devices that exist, by path.
struct Device {
  const char* Path;
  dev_t Number;
};
// The numbers tie paths to handles: /dev/pts/7 is the terminal of "ours" and /dev/ttyS0 that of
// "serial" in the test below.
const Device kDevices[] = {
    {"/dev/pts/7", makedev(136, 7)},
    {"/dev/pts/8", makedev(136, 8)},
    {"/dev/ttyS0", makedev(4, 64)},
    {"/dev/ttyS1", makedev(4, 65)},
};

void FakeTerminals() {
  SystemCalls.IsATty = [](int fd) {
    return fd >= 0 && fd < 3 && Handles[fd].Terminal ? 1 : 0;
  };
  SystemCalls.TcGetSid = [](int fd) -> pid_t {
    if (fd < 0 || fd >= 3 || !Handles[fd].Terminal) return -1;
    return Handles[fd].Session;
  };
  SystemCalls.GetSid = [](pid_t) { return kOurSession; };
  SystemCalls.Stat = [](const char* path, struct stat* info) {
    for (const Device& device : kDevices) {
      if (std::strcmp(path, device.Path) != 0) continue;
      *info = {};
      info->st_mode = S_IFCHR | 0620;
      // For a device node st_rdev names the device itself, while st_dev, left at zero, would name
      // the file system holding the node.
      info->st_rdev = device.Number;
      return 0;
    }
    // Any path outside kDevices is missing here, even /dev/null, which some rows use as a port
    // that matches no terminal.
    errno = ENOENT;
    return -1;
  };
  SystemCalls.StatOpen = [](int fd, struct stat* info) {
    if (fd < 0 || fd >= 3 || !Handles[fd].Terminal) {
      *info = {};
      info->st_mode = S_IFIFO;
      return 0;
    }
    *info = {};
    info->st_mode = S_IFCHR | 0620;
    info->st_rdev = Handles[fd].Device;
    return 0;
  };
}

// Every ZAPTA_PORT variable of the environment, unset.
void UnsetPortVariables() {
  // Names are gathered first and unset afterwards, since unsetenv changes the very array that the
  // loop walks.
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // A match at position 0 means the entry starts with the prefix; cutting at '=' turns
    // NAME=value into NAME.
    if (text.rfind(kPortVariablePrefix, 0) == 0) {
      names.push_back(text.substr(0, text.find('=')));
    }
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}

class ConsoleLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnsetPortVariables();
    FakeTerminals();
  }
  void TearDown() override {
    SystemCalls = kRealSystemCalls;
    UnsetPortVariables();
  }
};

TEST_F(ConsoleLineTest, SomeLineIsConsole) {
  const Handle ours = {true, kOurSession, makedev(136, 7)};
  // Same device as "ours", so only the session tells them apart.
  const Handle theirs = {true, kOurSession + 1, makedev(136, 7)};
  const Handle none = {false, 0, 0};
  const Handle serial = {true, kOurSession, makedev(4, 64)};
  struct Row {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Variables;
    Handle Standard[3];
    bool IsConsole;
  };
  // For "-" only handle 0 counts: the second row is false although handles 1 and 2 are our
  // terminal. A named or default device may match through another handle, as handle 1 does for
  // /dev/pts/7 and handle 2 for ttyS0.
  const Row rows[] = {
      {"a door: port 1 is the standard input, our terminal",
       {{"ZAPTA_PORT1", "-"}},
       {ours, ours, ours},
       true},
      {"port 1 is a standard input that is no terminal",
       {{"ZAPTA_PORT1", "-"}},
       {none, ours, ours},
       false},
      {"port 1 is a terminal of another session",
       {{"ZAPTA_PORT1", "-"}},
       {theirs, none, none},
       false},
      {"any port counts",
       {{"ZAPTA_PORT1", "/dev/null"}, {"ZAPTA_PORT12", "-"}},
       {ours, none, none},
       true},
      {"a named device that is our terminal",
       {{"ZAPTA_PORT2", "/dev/pts/7"}},
       {none, ours, none},
       true},
      {"a named device that is another terminal",
       {{"ZAPTA_PORT1", "/dev/pts/8"}, {"ZAPTA_PORT2", "/dev/null"}},
       {ours, ours, ours},
       false},
      {"a default device that is our terminal (a getty on ttyS0)",
       {},
       {none, none, serial},
       true},
      {"the usual node: a serial line, the sysop's terminal",
       {{"ZAPTA_PORT1", "/dev/ttyS1"}, {"ZAPTA_PORT2", "/dev/pts/8"}},
       {ours, ours, ours},
       false},
      {"an empty variable leaves the default device",
       {{"ZAPTA_PORT1", ""}},
       {ours, ours, ours},
       false},
      {"a variable that names no port",
       {{"ZAPTA_PORTX", "-"}, {"ZAPTA_PORT", "-"}},
       {ours, ours, ours},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // Variables of the row before would otherwise stay set and count as further ports.
    UnsetPortVariables();
    for (const auto& [name, value] : row.Variables) setenv(name, value, 1);
    for (int fd = 0; fd < 3; ++fd) Handles[fd] = row.Standard[fd];
    EXPECT_EQ(SomeLineIsConsole(), row.IsConsole);
  }
}

}  // namespace
