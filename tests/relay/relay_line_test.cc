// relay_line_test.cc - the relay's opening and the hold's answer, with
// the failures a real set-up seldom shows: what was made is undone, a
// file that is not a socket is left alone, and a hold that is not
// answered "held" runs nothing.
#include "relay_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "capture.h"
#include "hold.h"
#include "platform/system_calls.h"

namespace {

// A pseudo-terminal's slave, standing in for the line's device; the
// master is kept open while the test lives.
class PseudoLine {
 public:
  // The slave can be opened only after grantpt and unlockpt. The name is copied into path_ because
  // ptsname returns a buffer that a later call may overwrite.
  PseudoLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    path_ = ptsname(master_);
  }
  ~PseudoLine() { close(master_); }
  // A copy would close the same master descriptor twice.
  PseudoLine(const PseudoLine&) = delete;
  PseudoLine& operator=(const PseudoLine&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
};

// Each test gets its own directory and its own pseudo-terminal. The names com1 and line1 are
// relative, so they land in that directory.
class RelayLineTest : public ::testing::Test {
 protected:
  void TearDown() override { SystemCalls = kRealSystemCalls; }
  test::ScopedTempDir dir_;
  PseudoLine device_;
};

// Sets errno as a refused bind does, without making a socket file.
int FailingBind(int, const struct sockaddr*, socklen_t) {
  errno = EACCES;
  return -1;
}

TEST_F(RelayLineTest, OpensAndUndoesAtItsClose) {
  RelayLine line;
  std::string error;
  ASSERT_TRUE(OpenRelayLine({device_.Path(), "com1", "line1"}, &line, &error))
      << error;
  // readlink writes no terminator, so the array starts zeroed and its last byte is held back from
  // the call.
  char target[64] = {};
  ASSERT_GT(readlink("com1", target, sizeof target - 1), 0);
  // com1 is a symbolic link to the line's device, here the slave of the pseudo-terminal.
  EXPECT_EQ(0, std::strncmp(target, "/dev/pts/", 9));
  struct stat info {};
  ASSERT_EQ(0, stat("line1", &info));
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  // The mask 077 picks the permission bits of group and others; none of them may be set.
  EXPECT_EQ(0u, info.st_mode & 077) << "the socket is its user's alone";
  CloseRelayLine(&line);
  EXPECT_FALSE(test::PathExists("com1"));
  EXPECT_FALSE(test::PathExists("line1"));
}

TEST_F(RelayLineTest, FailuresUndoWhatWasMadeAndNothingElse) {
  struct Case {
    const char* Name;
    const char* Device;
    bool BindFails;
    const char* Reason;
  };
  const std::string keep = "a file of the sysop's";
  // The cases fail at different steps: the device does not open, it opens but is no terminal, or
  // the terminal is good and the bind fails. A null Device stands for the pseudo-terminal.
  for (const Case& c : {
           Case{"no device", "/nonexistent/ttyS9", false,
                "cannot open the line (/nonexistent/ttyS9): No such file"},
           Case{"no terminal", "/dev/null", false,
                "the line is no terminal (/dev/null)"},
           Case{"socket cannot be bound", nullptr, true,
                "cannot listen (line1)"},
       }) {
    // Takes away the failing bind of an earlier case before this one sets its own.
    SystemCalls = kRealSystemCalls;
    if (c.BindFails) SystemCalls.Bind = FailingBind;
    RelayLine line;
    std::string error;
    EXPECT_FALSE(OpenRelayLine(
        {c.Device ? c.Device : device_.Path(), "com1", "line1"}, &line, &error))
        << c.Name;
    // Position 0 means that the message begins with the reason; what follows it is left open.
    EXPECT_EQ(0u, error.find(c.Reason)) << c.Name << ": " << error;
    EXPECT_FALSE(test::PathExists("com1")) << c.Name;
    EXPECT_FALSE(test::PathExists("line1")) << c.Name;
    // A failed opening must not leave a device descriptor in the structure.
    EXPECT_EQ(-1, line.Device) << c.Name;
  }
  SystemCalls = kRealSystemCalls;
  // An ordinary file already has the socket's name. The opening must refuse it and leave its bytes
  // as they are, and the link must not stay behind either.
  test::WriteFileBytes("line1", keep);
  RelayLine line;
  std::string error;
  EXPECT_FALSE(OpenRelayLine({device_.Path(), "com1", "line1"}, &line, &error));
  EXPECT_EQ(0u, error.find("cannot listen: not a socket (line1)")) << error;
  EXPECT_EQ(keep, test::ReadFileBytes("line1"));
  EXPECT_FALSE(test::PathExists("com1"));
}

TEST_F(RelayLineTest, AHoldNotAnsweredHeldFails) {
  int holder = -1;
  std::string error;
  // No socket exists yet, so this is the case of no relay at all.
  EXPECT_FALSE(HoldLine("line1", 1000, &holder, &error));
  EXPECT_EQ(0u, error.find("no relay holds the line at line1")) << error;

  // A listener that accepts and says something else, or nothing.
  for (const std::string& answer : {std::string("busy\n"), std::string()}) {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "line1");
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address),
                      sizeof address));
    // Listening starts before the fork, so a connection made before the child reaches accept waits
    // in the queue instead of being refused.
    ASSERT_EQ(0, listen(listener, 1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child serves one connection and closes it, so the caller reads either the wrong word
      // or the end of the stream.
      const int peer = accept(listener, nullptr, nullptr);
      if (!answer.empty()) {
        (void)!write(peer, answer.data(), answer.size());
      }
      close(peer);
      // _exit skips the destructors and exit handlers the child inherited, which belong to the
      // test process.
      _exit(0);
    }
    // Drops the text of the earlier failure, so that the check below sees only this one's.
    error.clear();
    EXPECT_FALSE(HoldLine("line1", 5000, &holder, &error)) << answer;
    EXPECT_NE(std::string::npos, error.find("did not hand the line over"))
        << error;
    int status = 0;
    waitpid(child, &status, 0);
    close(listener);
    // The socket file outlives its descriptor, and the next round's bind would fail while the name
    // exists.
    unlink("line1");
  }
}

}  // namespace
