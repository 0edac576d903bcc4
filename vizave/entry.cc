// entry.cc - vizave.com: the transfer engine the driver runs.
//
// Steps: parse the arguments, read the drive roots, take the current
// directory, read the session's options from the environment, create the
// transfer log (under a temporary name), plan the files, take the line,
// run one protocol session (each file's record written to the log as the
// file ends), give the line back and put the log in place; when the log
// cannot be written, or the driver is gone (looked at before the log is
// put in place and once more after, as the last step), withdraw the
// uploads stored.
// Exit codes: 0 all transferred, 1 some failed (no log when the driver is
// gone, a drive root is refused, the current directory cannot be had or
// the log cannot be written whole), 2 bad arguments (no log), 3 the line
// could not be opened.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "line/line.h"
#include "line/stop.h"
#include "log/closing.h"
#include "log/system_log.h"
#include "log/transfer_log.h"
#include "platform/standard_handles.h"
#include "receive.h"
#include "send.h"
#include "session.h"
#include "store/drive_roots.h"
#include "store/names.h"
#include "store/stored_uploads.h"
#include "system.h"
#include "usage.h"

namespace {

constexpr int kExitTransferred = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadArguments = 2;
constexpr int kExitNoLine = 3;

int Complain(const std::string& message, int code) {
  std::fprintf(stderr, "vizave.com: %s\n", message.c_str());
  return code;
}

// The current directory; false, with the reason, when it cannot be had
// (it was removed, or a directory on the way cannot be read). Only a
// buffer too short for it is tried again, larger.
bool CurrentDirectory(std::string* cwd, std::string* error) {
  std::vector<char> buffer(4096);
  while (SystemCalls.GetCwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      *error =
          std::string("cannot get the current directory: ") + strerror(errno);
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
  *cwd = buffer.data();
  return true;
}

std::string UploadDirectory(const std::string& cwd, const std::string& dir) {
  return dir == "." ? cwd : vizave::MakeAbsolute(cwd, dir);
}

// Puts the log in place; on failure no log is left, so the driver never
// reads a log that lacks a record.
bool CommitLog(vizave::TransferLog& log) {
  std::string error;
  if (!vizave::CommitTransferLog(log, error)) {
    Complain(error, kExitFailed);
    return false;
  }
  return true;
}

// The session's closing line on stderr (not while stderr is the line), and
// with each incomplete file's reason in the system log.
// A log that could not be written reports nothing: every upload is taken
// back, so none went through.
void Close(const vizave::SessionResult& session, bool quiet, bool logged) {
  vizave::ClosingFacts facts;
  facts.Files = session.Files;
  if (!logged) {
    facts.Stop = "the transfer log could not be written";
  } else {
    facts.Done = session.Complete;
    if (session.Stop != vizave::SessionStop::Complete)
      facts.Stop = session.StopReason;
  }
  facts.Incomplete = session.Incomplete;
  facts.MoreIncomplete = session.IncompleteCount - session.Incomplete.size();
  if (!quiet) Complain(vizave::ClosingLine(facts), 0);
  vizave::SendToSystemLog(session.IncompleteCount == 0 && logged
                              ? vizave::LogSeverity::Notice
                              : vizave::LogSeverity::Warning,
                          vizave::ClosingReport(facts));
}

// An upload the driver does not report would never reach OPUS: with no
// log, or no driver to read it, every upload stored is taken back.
void WithdrawUploads(const char* reason) {
  vizave::WithdrawStoredUploads(reason, [](const std::string& message) {
    Complain(message, kExitFailed);
  });
}

int Run(int argc, char** argv) {
  vizave::EngineArguments arguments;
  std::string error;
  if (!vizave::ParseArguments(argc, argv, arguments, error))
    return Complain(error, kExitBadArguments);
  std::vector<std::string> driveRoots;
  if (!vizave::ReadDriveRoots(driveRoots, error))
    return Complain(error, kExitFailed);
  vizave::InstallStopHandlers();
  if (!vizave::StopWhenParentEnds())
    return Complain("the program that started it is gone", kExitFailed);
  std::string cwd;
  if (!CurrentDirectory(&cwd, &error)) return Complain(error, kExitFailed);
  // Every read of the environment a session needs is made here.
  vizave::SessionOptions options =
      vizave::SessionOptionsFor(arguments, SystemCalls.GetEnv);
  if (arguments.Way == Direction::Get) {
    options.Store.UploadDir = UploadDirectory(cwd, arguments.ReceiveDir);
    options.Store.DosNames =
        vizave::LiesUnderARoot(options.Store.UploadDir, driveRoots);
  }
  vizave::TransferLog log;
  if (!vizave::OpenTransferLog(arguments.LogPath, log, error))
    return Complain(error, kExitFailed);
  // Each record goes to the log the moment its file ends.
  options.Log = [&log](const vizave::LogRecord& record, std::string& why) {
    return vizave::WriteLogRecord(log, record, why);
  };
  // The list is counted (and every file that cannot be sent reported)
  // before the line is taken; the session reads it again as it goes.
  vizave::SendList list;
  list.Path = arguments.ListPath;
  list.Cwd = cwd;
  if (arguments.Way == Direction::Send &&
      !vizave::CountSendList(
          list,
          [](const std::string& problem) { Complain(problem, kExitFailed); },
          error)) {
    CommitLog(log);
    return Complain(error, kExitFailed);
  }
  vizave::Line line;
  if (!vizave::OpenLine(arguments.Port, line, error)) {
    const vizave::SessionResult unsent =
        vizave::UnsentFiles(options, list, "line not opened");
    if (unsent.LogFailed) {
      Complain(unsent.LogError, kExitFailed);
      vizave::AbandonTransferLog(log);
    } else {
      CommitLog(log);
    }
    return Complain(error, kExitNoLine);
  }
  vizave::SessionResult session = arguments.Way == Direction::Send
                                      ? vizave::RunSend(options, list, line)
                                      : vizave::RunReceive(options, line);
  for (const std::string& problem : session.Errors) {
    Complain(problem, kExitFailed);
  }
  if (session.MoreErrors > 0)
    Complain("and " + std::to_string(session.MoreErrors) + " more such errors",
             kExitFailed);
  const bool quiet = vizave::StderrIsLine(line);
  vizave::RestoreLine(line);
  if (vizave::ParentGone()) {
    vizave::AbandonTransferLog(log);
    WithdrawUploads("nobody is left to report it");
    return Complain("the program that started it is gone", kExitFailed);
  }
  bool written = !session.LogFailed;
  if (!written) {
    Complain(session.LogError, kExitFailed);
    vizave::AbandonTransferLog(log);
  } else {
    written = CommitLog(log);
  }
  if (!written) WithdrawUploads("it could not be logged");
  // The last look at the driver: it may have ended while the log was being
  // put in place (the flush to the disk can take long on a busy machine).
  // Its log and its uploads are taken back then, as above; an end after
  // this look is the driver's own to make good, as it holds the log.
  if (written && vizave::ParentGone()) {
    vizave::RemoveTransferLog(log);
    WithdrawUploads("nobody is left to report it");
    return Complain("the program that started it is gone", kExitFailed);
  }
  Close(session, quiet, written);
  return written && session.AllTransferred ? kExitTransferred : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else, so that no file the engine opens takes a closed
  // standard handle's number and receives the engine's messages or the
  // protocol's bytes; exit code 1 when /dev/null cannot be opened.
  OpenClosedStandardHandles();
  int code = 0;
  if (vizave::AnswerPerson(argc, argv, code)) return code;
  return Run(argc, argv);
}
