// fuzz_control_file.cc - the control-file readers with the send list, over
// a control file of any bytes.
//
// The input is written as the task's control file; the four readers run on
// it in the main sequence's order. They either end on the failure path with
// a well-formed message naming one of the control file's keywords, or
// return, leaving a send list exactly when the first entry is a "Send":
// whole CR LF lines, each one item of the control file that did not fill
// its FixedString. Nothing else is written. The serial ports name a device
// that does not exist, so no real line is touched.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "control/control_reader.h"
#include "control/send_list.h"
#include "fuzz_support.h"
#include "text/text_file.h"

namespace {

constexpr std::string_view Keywords[] = {"Modem",     "Log",  "Uploads",
                                         "Downloads", "Send", "Get"};

bool IsSeparator(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == 0x1A || c == ' ';
}

void CheckFailureWord(const std::string& message) {
  const std::string_view word =
      std::string_view(message).substr(0, message.find(" : "));
  for (const std::string_view keyword : Keywords) {
    if (word == keyword) return;
  }
  fuzz::Broken("a failure that names no keyword", message);
}

void CheckSendList(const std::string& list, const std::string& control) {
  fuzz::CheckWholeLines("send list not whole CR LF lines", list);
  for (const std::string_view name : fuzz::SplitLines(list)) {
    if (name.empty()) fuzz::Broken("an empty name in the send list", list);
    if (name.size() >= std::size_t(kFixedCapacity)) {
      fuzz::Broken("a name that may have been cut was listed", name);
    }
    for (const char c : name) {
      if (IsSeparator(c) || c == '\0') {
        fuzz::Broken("a listed name is not one item", name);
      }
    }
    if (control.find(name) == std::string::npos) {
      fuzz::Broken("a listed name is not in the control file", name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string noDevice = fuzz::WorkPath("no-such-line");
  setenv("ZAPTA_PORT1", noDevice.c_str(), 1);
  setenv("ZAPTA_PORT2", noDevice.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const std::string controlPath = fuzz::WorkPath("EZapta00.ctl");
  static const std::string listPath = fuzz::WorkPath("EZapta00.lst");
  fuzz::WriteBytes(controlPath, data, size);
  fuzz::RemoveIfPresent(listPath);

  Direction direction = Direction::Neither;
  auto readers = [&] {
    ClearEnd();
    TextFile control;
    Open(control, MakeFixed(controlPath));
    ReadModemSettings(control);
    ReadLogPath(control, EmptyDriveMap());
    ReadTransferDirectories(control, EmptyDriveMap());
    direction = WriteSendList(control, MakeFixed(listPath), EmptyDriveMap());
    Close(control);
  };
  const fuzz::Outcome outcome = fuzz::RunGuarded(readers);

  const std::string control = fuzz::ReadBytes(controlPath);
  if (control.size() != size) fuzz::Broken("the control file was changed");
  const std::string files = fuzz::ListWorkDirectory();
  if (files != "EZapta00.ctl/" && files != "EZapta00.ctl/EZapta00.lst/") {
    fuzz::Broken("files other than the send list were written", files);
  }
  if (outcome.Failed) {
    fuzz::CheckFailureMessage(outcome);
    CheckFailureWord(outcome.Stdout);
    return 0;
  }
  if (!outcome.Stdout.empty()) fuzz::Broken("output on stdout");

  const bool send = direction == Direction::Send;
  if (send != fuzz::FileExists(listPath)) {
    fuzz::Broken(send ? "no send list for a Send" : "a send list without Send");
  }
  if (send) CheckSendList(fuzz::ReadBytes(listPath), control);
  if (direction != Direction::Neither) {
    std::string lower = control;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find(send ? "send" : "get") == std::string::npos) {
      fuzz::Broken("a direction whose keyword is not in the control file");
    }
  }
  return 0;
}
