// failure.cc - composing and printing the failure message, then stopping.
#include "text/failure.h"

#include "platform/process.h"

// Turns a failure into one text on standard output and ends the process with code 1. FailOnError
// takes its reason from ReasonText and hands it to Fail, which has FailureMessage join the parts
// before the single write. FailHeapOverflow skips that composing and writes a constant text. An
// error of the write itself is dropped, since reporting it would lead back into this same path.
FixedString ReasonText(const SystemError& error) {
  switch (error.Fault) {
    case FileFault::FileNotFound:
      return MakeFixed("file not found");
    case FileFault::PathNotFound:
      return MakeFixed("path not found");
    case FileFault::TooManyOpenFiles:
      return MakeFixed("too many open files");
    case FileFault::AccessDenied:
      return MakeFixed("access denied");
    case FileFault::InvalidHandle:
      return MakeFixed("invalid handle");
    case FileFault::InvalidDrive:
      return MakeFixed("invalid drive");
    case FileFault::CurrentDirectory:
      return MakeFixed("current directory");
    case FileFault::DifferentDevice:
      return MakeFixed("different device");
    case FileFault::DiskFull:
      return MakeFixed("disk full");
    case FileFault::Other:
      break;
  }
  // The error number in decimal, two digits at least: 05, 40, 116.
  const int n = error.Number < 0 ? 0 : error.Number;
  // A negative number was raised to 0 above, so it reads "MSDOS error # 00".
  FixedString text = MakeFixed("MSDOS error # ");
  if (n < 10) Append(text, "0");
  Append(text, View(DecimalText(std::uint32_t(n))));
  return text;
}

FixedString FailureMessage(std::string_view word, std::string_view reason,
                           std::string_view name) {
  FixedString message = MakeFixed(word);
  Append(message, " : ");
  Append(message, reason);
  if (!name.empty()) {
    Append(message, " (");
    Append(message, name);
    Append(message, ")");
  }
  // The appends cut only at 180 characters, so the smaller limit is applied here: a 120-character
  // message gets a NUL at index 101 and keeps characters 0 to 100, losing the closing parenthesis.
  if (Length(message) > kMessageCapacity)
    message.Chars[kMessageCapacity] = '\0';
  return message;
}

void Fail(std::string_view word, std::string_view reason,
          std::string_view name) {
  const FixedString message = FailureMessage(word, reason, name);
  SystemError ignored;
  const std::string_view text = View(message);
  WriteFile(kStandardOutput, text.data(), text.size(), ignored);
  EndProcess(1);
}

void FailOnError(std::string_view word, const SystemError& error,
                 std::string_view name) {
  // The temporary FixedString lives until this full expression ends, so the view into it stays
  // valid while Fail runs.
  Fail(word, View(ReasonText(error)), name);
}

void FailHeapOverflow() {
  const std::string_view text = "Storage, Fatal error : Heap overflow";
  SystemError ignored;
  WriteFile(kStandardOutput, text.data(), text.size(), ignored);
  EndProcess(1);
}
