// text_file_fault_test.cc - the one failure path: each operation's word,
// each system error's reason, the name in parentheses, exit code 1.
//
// Real failures where this machine can make them (a missing file or
// directory, /dev/full); the rest through the replaceable system calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "capture.h"
#include "platform/system_calls.h"
#include "text/failure.h"
#include "text/text_file.h"

namespace {

using test::RunInChild;
using test::ScopedTempDir;
using test::WriteFileBytes;

// Drives the text layer into its failures and checks the message and exit code of each. A failure
// ends the process, so ExpectFailure runs each failing body through RunInChild and compares what
// came out. SystemCalls is a global table of system functions; a test that needs an error the
// machine cannot easily produce puts a lambda into it before the body runs. TearDown restores the
// real table, so a replacement does not reach the next test.
class TextFileFaultTest : public ::testing::Test {
 protected:
  void TearDown() override { SystemCalls = kRealSystemCalls; }
  ScopedTempDir dir_;
};

// Compares the whole of standard output, so any extra text before or after the message fails the
// test too.
void ExpectFailure(const std::function<void()>& body,
                   const std::string& message) {
  const test::ChildOutcome outcome = RunInChild(body);
  EXPECT_EQ(outcome.Stdout, message);
  EXPECT_EQ(outcome.ExitCode, 1) << message;
}

TEST_F(TextFileFaultTest, RealFailures) {
  TextFile file;
  ExpectFailure([&] { Open(file, MakeFixed("EZapta00.ctl")); },
                "Open : file not found (EZapta00.ctl)");
  // To the system a missing file and a missing directory are both ENOENT; the message still has to
  // tell them apart.
  ExpectFailure([&] { AppendOpen(file, MakeFixed("/no/such/OPUS.LOG")); },
                "Open : path not found (/no/such/OPUS.LOG)");
  // With an empty name the parentheses are left out as well.
  ExpectFailure([&] { AppendOpen(file, MakeFixed("")); },
                "Open : file not found");
  // A missing directory is a failure here, not a plain "no".
  ExpectFailure([&] { Exists(MakeFixed("nodir/xfer01.log")); },
                "ReadFirstEntry : path not found (nodir/xfer01.log)");
  ExpectFailure([&] { Create(file, MakeFixed("nodir/x.log")); },
                "Create : path not found (nodir/x.log)");
  // An ordinary file used as a directory gives ENOTDIR, which is reported like a missing
  // directory.
  WriteFileBytes("plain", "");
  ExpectFailure([&] { Create(file, MakeFixed("plain/x.log")); },
                "Create : path not found (plain/x.log)");
  ExpectFailure([&] { Erase(MakeFixed("nodir/x.log")); },
                "Erase : path not found (nodir/x.log)");
  ExpectFailure(
      [&] {
        // This device opens normally and refuses writes with ENOSPC, so the failure comes from
        // WriteText, whose message carries no name.
        Create(file, MakeFixed("/dev/full"));
        WriteText(file, "Sent x 1\r\n");
      },
      "Write : disk full");
  // A directory in place of a file fails at the open, with its name.
  ::mkdir("adir", 0755);
  ExpectFailure(
      [&] {
        // Linux lets a directory be opened for reading and fails at the first read, so Open has to
        // find this out itself to report the name.
        Open(file, MakeFixed("adir"));
        ReadChar(file);
      },
      "Open : access denied (adir)");
  ExpectFailure(
      [&] {
        AppendOpen(file, MakeFixed("adir"));
        WriteText(file, "= line\r\n");
      },
      "Open : access denied (adir)");
  ExpectFailure([&] { Create(file, MakeFixed("adir")); },
                "Create : access denied (adir)");
}

TEST_F(TextFileFaultTest, ReasonForEachSystemError) {
  struct Row {
    int Errno;
    const char* Reason;
  };
  // Several errors share one reason. Those without a wording give their Linux number with at least
  // two digits: EIO is 5 and prints as "05", ESTALE prints as "116".
  const Row rows[] = {
      {EMFILE, "too many open files"},
      {ENFILE, "too many open files"},
      {EACCES, "access denied"},
      {EPERM, "access denied"},
      {EROFS, "access denied"},
      {EISDIR, "access denied"},
      {EBADF, "invalid handle"},
      {EXDEV, "different device"},
      {ENOSPC, "disk full"},
      {EDQUOT, "disk full"},
      {ENOTDIR, "path not found"},
      {EIO, "MSDOS error # 05"},
      {ELOOP, "MSDOS error # 40"},
      {ESTALE, "MSDOS error # 116"},
      {ENOTRECOVERABLE, "MSDOS error # 131"},
  };
  for (const Row& row : rows) {
    // Static, so the lambda can use it without a capture and still convert to a plain function
    // pointer.
    static int Injected;
    Injected = row.Errno;
    SystemCalls.Open = [](const char*, int, mode_t) {
      errno = Injected;
      return -1;
    };
    ExpectFailure(
        [] {
          TextFile file;
          Create(file, MakeFixed("x.log"));
        },
        std::string("Create : ") + row.Reason + " (x.log)");
  }
}

TEST_F(TextFileFaultTest, ShortWriteIsDiskFull) {
  SystemCalls.Write = [](int fd, const void* data,
                         std::size_t size) -> ssize_t {
    // The message itself still reaches standard output whole.
    if (fd == 1) return kRealSystemCalls.Write(fd, data, size);
    // Half of the ten bytes are taken and no error is set, so the short count alone must lead to
    // "disk full".
    return ssize_t(size / 2);
  };
  ExpectFailure(
      [] {
        TextFile file;
        Create(file, MakeFixed("x.log"));
        WriteText(file, "Sent x 1\r\n");
      },
      "Write : disk full");
}

TEST_F(TextFileFaultTest, OpenFallsBackToReadingWhenWritingIsRefused) {
  WriteFileBytes("EZapta01.ctl", "Modem 1\r\n");
  SystemCalls.Open = [](const char* path, int flags, mode_t mode) {
    // O_RDONLY is 0 on Linux and cannot be tested as a bit, so the access mode is masked out and
    // compared.
    if ((flags & O_ACCMODE) != O_RDONLY) {
      errno = EACCES;
      return -1;
    }
    return kRealSystemCalls.Open(path, flags, mode);
  };
  TextFile file;
  Open(file, MakeFixed("EZapta01.ctl"));
  FixedString item;
  ReadItem(file, item);
  EXPECT_EQ(View(item), "Modem");
  Close(file);
}

// AppendOpen accepts a file it may only read, and the refusal comes with the first write. The
// system answers such a write with EBADF, which elsewhere reads "invalid handle"; here the reason
// must be "access denied".
TEST_F(TextFileFaultTest, WriteToAFileOpenedOnlyForReadingIsDenied) {
  WriteFileBytes("OPUS.LOG", "");
  SystemCalls.Open = [](const char* path, int flags, mode_t mode) {
    if ((flags & O_ACCMODE) != O_RDONLY) {
      errno = EACCES;
      return -1;
    }
    return kRealSystemCalls.Open(path, flags, mode);
  };
  ExpectFailure(
      [] {
        TextFile file;
        AppendOpen(file, MakeFixed("OPUS.LOG"));
        WriteText(file, "= line\r\n");
      },
      "Write : access denied");
}

TEST_F(TextFileFaultTest, CloseAndReadFailures) {
  SystemCalls.Close = [](int) {
    errno = EBADF;
    return -1;
  };
  ExpectFailure(
      [] {
        TextFile file;
        Create(file, MakeFixed("x.log"));
        Close(file);
      },
      "Close : invalid handle");
  // Takes the failing Close out again, so that GetCwd is the one call replaced in the second half.
  SystemCalls = kRealSystemCalls;
  SystemCalls.GetCwd = [](char*, std::size_t) -> char* {
    errno = ENOENT;
    return nullptr;
  };
  ExpectFailure([] { CurrentDirectory(); }, "GetDir : file not found");
}

TEST(FailureTest, MessageIsCutTo101Characters) {
  const std::string name(150, 'n');
  const FixedString message = FailureMessage("Open", "file not found", name);
  EXPECT_EQ(Length(message), kMessageCapacity);
  // "Open : file not found (" takes 23 characters, which leaves room for 78 of the name; the
  // closing parenthesis is lost.
  EXPECT_EQ(View(message), ("Open : file not found (" + name).substr(0, 101));
  EXPECT_EQ(View(FailureMessage("Write", "disk full", "")),
            "Write : disk full");
}

TEST(FailureTest, HeapOverflowMessage) {
  const test::ChildOutcome outcome = RunInChild([] { FailHeapOverflow(); });
  EXPECT_EQ(outcome.Stdout, "Storage, Fatal error : Heap overflow");
  EXPECT_EQ(outcome.ExitCode, 1);
}

}  // namespace
