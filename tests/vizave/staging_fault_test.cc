// staging_fault_test.cc - an upload whose storing fails, through the table
// of system calls.
//
// A whole receive session runs over a socket pair: our own sender (ZMODEM,
// then YMODEM) on the far end sends one file, and RunReceive takes it
// into a staging directory. Each row makes one step of the store fail:
// the staged file's create, its write (ENOSPC, or a write that takes
// nothing), its close (EIO), the move into the upload directory (a
// failed link, then a failed rename). The file is then logged E under its
// clean name, the session says why in the system's words, nothing is
// left in the upload directory, and the sender is never told the file
// arrived (ZFERR, or YMODEM's cancel, instead of the confirmation). Where only
// the link fails, the rename stores the file all the same; where the file
// system refuses to start the writeback early (a hint), the file is stored
// as well: the fsync at its end is what counts.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "engine_limits.h"
#include "line/pump.h"
#include "platform/system_calls.h"
#include "protocol/ymodem_send.h"
#include "protocol/zmodem_send.h"
#include "pump_line.h"
#include "receive.h"
#include "ymodem_peers.h"

namespace vizave {
namespace {

// Past kWritebackBytes, so that the staged file's writeback is started.
constexpr std::size_t kFileBytes = 300000;

std::string Content() {
  std::string text;
  for (std::size_t i = 0; i < kFileBytes; ++i)
    text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

// A staged file: the only regular file the receive opens for writing.
bool IsStagedFile(int fd) {
  struct stat info;
  return kRealSystemCalls.StatOpen(fd, &info) == 0 && S_ISREG(info.st_mode) &&
         (kRealSystemCalls.Fcntl(fd, F_GETFL, 0) & O_ACCMODE) == O_WRONLY;
}

int FailedCreate(int directory, const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) == 0)
    return kRealSystemCalls.OpenAt(directory, path, flags, mode);
  errno = ENOSPC;
  return -1;
}
ssize_t FullWrite(int fd, const void* data, std::size_t size) {
  if (!IsStagedFile(fd)) return kRealSystemCalls.Write(fd, data, size);
  errno = ENOSPC;
  return -1;
}
ssize_t NothingWritten(int fd, const void* data, std::size_t size) {
  if (!IsStagedFile(fd)) return kRealSystemCalls.Write(fd, data, size);
  return 0;
}
int FailedClose(int fd) {
  const bool staged = IsStagedFile(fd);
  const int closed = kRealSystemCalls.Close(fd);
  if (!staged) return closed;
  errno = EIO;
  return -1;
}
int FailedSync(int fd) {
  if (!IsStagedFile(fd)) return kRealSystemCalls.Sync(fd);
  errno = EIO;
  return -1;
}
int WritebacksRefused = 0;
int RefusedWriteback(int, off_t, off_t) {
  ++WritebacksRefused;
  errno = ENOSYS;
  return -1;
}
int FailedLink(int, const char*, int, const char*, int) {
  errno = EPERM;  // a file system without hard links
  return -1;
}
int FailedRename(int, const char*, int, const char*, unsigned) {
  errno = EIO;
  return -1;
}

struct Row {
  const char* Name;
  void (*Inject)();
  char Status;
  const char* Message;  // the session's one error, "" for none
};

const Row kRows[] = {
    {"ENOSPC on the staged file's create",
     [] { SystemCalls.OpenAt = FailedCreate; }, 'E',
     "cannot create a staged file: No space left on device"},
    {"ENOSPC on the staged file's write", [] { SystemCalls.Write = FullWrite; },
     'E', "cannot write a staged file: No space left on device"},
    {"a write of the staged file that takes nothing",
     [] { SystemCalls.Write = NothingWritten; }, 'E',
     "cannot write a staged file: No space left on device"},
    {"EIO on the staged file's flush to the disk",
     [] { SystemCalls.Sync = FailedSync; }, 'E',
     "cannot flush a staged file: Input/output error"},
    {"EIO on the staged file's close", [] { SystemCalls.Close = FailedClose; },
     'E', "cannot close a staged file: Input/output error"},
    {"a failed link, then a failed rename",
     [] {
       SystemCalls.LinkAt = FailedLink;
       SystemCalls.RenameAt = FailedRename;
     },
     'E', "cannot store upload as {up}/data.txt: Input/output error"},
    {"a failed link alone", [] { SystemCalls.LinkAt = FailedLink; }, 'R', ""},
    {"the early writeback refused",
     [] { SystemCalls.StartWriteback = RefusedWriteback; }, 'R', ""},
};

// Our sender's view: did the receiver confirm the file?
struct Confirmation : test::QuietObserver {
  bool Delivered = false;
  void OnEvent(const FileEvent& event, std::int64_t) override {
    if (event.Kind == EventKind::Ended && event.End == FileEnd::Delivered)
      Delivered = true;
  }
};

// Our sender on the far end of the line, until its session ends or the
// line does.
bool SendOne(int fd, Protocol kind, const std::string& content) {
  Line line;
  line.Device = "peer";
  line.ReadFd = line.WriteFd = fd;
  test::MemorySource source;
  source.Contents = {content};
  std::vector<OutgoingFile> files(1);
  files[0].Name = "data.txt";
  files[0].Bytes = content.size();
  Confirmation confirmation;
  if (kind == Protocol::Zmodem8k) {
    ZmodemSender machine;
    source.Files = files;
    InitZmodemSender(machine, &source, kZmodemBlockBytes);
    RunPump(line, HandleOf(machine), PumpOptions{}, confirmation);
  } else {
    YmodemSender machine;
    source.Files = files;
    InitYmodemSender(machine, &source);
    RunPump(line, HandleOf(machine), PumpOptions{}, confirmation);
  }
  return confirmation.Delivered;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return names;
  while (struct dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(stream);
  return names;
}

std::string Replaced(std::string text, const std::string& what,
                     const std::string& with) {
  const std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

class StagingFaultTest : public ::testing::TestWithParam<Protocol> {
 protected:
  void TearDown() override { SystemCalls = kRealSystemCalls; }
  test::ScopedTempDir dir_;
};

TEST_P(StagingFaultTest, EachFailureOfTheStoreIsTheFileE) {
  const std::string content = Content();
  int run = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.Name);
    const std::string up = dir_.Path() + "/up" + std::to_string(++run);
    ASSERT_EQ(0, ::mkdir(up.c_str(), 0755));
    test::PumpLine line(true);

    SystemCalls = kRealSystemCalls;
    row.Inject();
    bool confirmed = false;
    std::thread far(
        [&] { confirmed = SendOne(line.Peer, GetParam(), content); });
    SessionOptions options;
    options.Kind = GetParam();
    options.Store.UploadDir = up;
    options.Store.ReserveBytes = 0;
    std::vector<LogRecord> records;
    options.Log = [&records](const LogRecord& record, std::string&) {
      records.push_back(record);
      return true;
    };
    const SessionResult result = RunReceive(options, line.Engine);
    line.HangUp();  // the sender's session ends too
    far.join();
    SystemCalls = kRealSystemCalls;

    // The caller is told the file arrived exactly when it is stored.
    EXPECT_EQ(row.Status == 'R', confirmed);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(row.Status, records[0].Status);
    EXPECT_EQ(up + "/data.txt", records[0].Name);
    const std::string message = Replaced(row.Message, "{up}", up);
    if (message.empty()) {
      EXPECT_TRUE(result.Errors.empty());
      EXPECT_EQ(std::vector<std::string>{"data.txt"}, Names(up));
      EXPECT_EQ(content, test::ReadFileBytes(up + "/data.txt"));
    } else {
      EXPECT_EQ(std::vector<std::string>{message}, result.Errors);
      // Nothing is left: no upload, no staging directory.
      EXPECT_EQ(std::vector<std::string>{}, Names(up));
    }
  }
  EXPECT_GT(WritebacksRefused, 0);  // the last row did refuse it
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, StagingFaultTest,
                         ::testing::Values(Protocol::Zmodem8k,
                                           Protocol::Ymodem1k),
                         [](const ::testing::TestParamInfo<Protocol>& info) {
                           return std::string(info.param == Protocol::Zmodem8k
                                                  ? "Zmodem"
                                                  : "Ymodem");
                         });

}  // namespace
}  // namespace vizave
