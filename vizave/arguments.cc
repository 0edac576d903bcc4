// arguments.cc - parses the engine's command line into EngineArguments.
//
// Options come first in any order, then the transfer word, "f" and the
// list or directory. Each option may appear once; the first fault found is
// the one reported, quoting the argument as given.
#include "arguments.h"

#include "engine_limits.h"

namespace vizave {
namespace {

// Digits only: a sign, a space or empty text fails, and value is written only on success. The
// limit is tested after each digit, so with the limits used here (255 and UINT32_MAX) the 64-bit
// result cannot wrap. With limit 255, "256" runs 2, 25, 256 and fails at the last digit.
bool ParseDecimal(const char* text, std::uint64_t limit, std::uint64_t& value) {
  if (*text == '\0') return false;
  std::uint64_t result = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    result = result * 10 + static_cast<std::uint64_t>(*p - '0');
    if (result > limit) return false;
  }
  value = result;
  return true;
}

// The argument as it is quoted in a message: control characters as \xNN,
// so the message stays one line whatever the argument holds.
std::string Quoted(const std::string& argument) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string quoted;
  // The byte must be unsigned: as a signed char, 0x80 and above would be negative and pass the
  // test for control characters. A newline, 0x0A, has high half 0 and low half 10, so it becomes
  // \x0A.
  for (const unsigned char c : argument) {
    if (c < 0x20 || c == 0x7F) {
      quoted += "\\x";
      quoted += kHex[c >> 4];
      quoted += kHex[c & 0xF];
    } else {
      quoted += char(c);
    }
  }
  return quoted;
}

// Returns false every time, so a parser can set the message and leave in one return statement.
bool Fail(std::string& error, const std::string& argument, const char* why) {
  error = "bad argument '" + Quoted(argument) + "': " + why;
  return false;
}

// The counterpart of Fail for something that was not given, where there is no argument to quote.
bool Missing(std::string& error, const char* what) {
  error = std::string("missing argument: ") + what;
  return false;
}

// Marks the options that must be given. It serves both to refuse a second one in ParseOption and
// to find an absent one in ParseArguments; the optional settings keep their own flag in
// EngineArguments.
struct Seen {
  bool Port = false;
  bool LineRate = false;
  bool Log = false;
};

// One option before the transfer word; false with `error` set when bad.
bool ParseOption(const std::string& arg, EngineArguments& out, Seen& seen,
                 std::string& error) {
  std::uint64_t value = 0;
  // These two words are compared whole, while the options below are told by their first character
  // with the value right behind it.
  if (arg == kWatchCarrierWord || arg == kRateLockedWord) {
    bool* flag = arg == kWatchCarrierWord ? &out.WatchCarrier : &out.RateLocked;
    if (*flag) return Fail(error, arg, "given twice");
    *flag = true;
    return true;
  }
  switch (arg[0]) {
    case kPortOption:
      if (seen.Port) return Fail(error, arg, "port given twice");
      // ParseDecimal enforces the upper bound only, so zero needs its own test.
      if (!ParseDecimal(arg.c_str() + 1, 255, value) || value == 0)
        return Fail(error, arg, "port must be a number from 1 to 255");
      out.Port = static_cast<int>(value);
      seen.Port = true;
      return true;
    case kLineRateOption:
    case kLinkRateOption: {
      // Both rates share this code; the first character picks which flag and which field it works
      // on. UINT32_MAX as the limit keeps the narrowing cast below from losing bits.
      bool link = arg[0] == kLinkRateOption;
      bool* given = link ? &out.HasLinkRate : &seen.LineRate;
      if (*given) return Fail(error, arg, "rate given twice");
      if (!ParseDecimal(arg.c_str() + 1, UINT32_MAX, value))
        return Fail(error, arg, "rate must be a decimal number");
      (link ? out.LinkRate : out.LineRate) = static_cast<std::uint32_t>(value);
      *given = true;
      return true;
    }
    case kTransferLogOption:
      if (seen.Log) return Fail(error, arg, "transfer log given twice");
      if (arg.size() == 1) return Fail(error, arg, "no transfer log name");
      out.LogPath = arg.substr(1);
      seen.Log = true;
      return true;
    default:
      return Fail(error, arg, "unknown argument");
  }
}

// Leaves out untouched when arg is no transfer word, so ParseArguments can try this first and then
// hand the same text to ParseOption.
bool ParseTransferWord(const std::string& arg, EngineArguments& out) {
  TransferWord word;
  if (!FindTransferWord(arg, word)) return false;
  out.Way = word.Way;
  out.Kind = word.Protocol;
  return true;
}

}  // namespace

// Only one dot goes: "up.." gives "up.". The text "." would leave nothing, so the dot is put back
// to name the current directory.
bool StripReceiveDot(const std::string& text, std::string& dir) {
  if (text.empty() || text.back() != kUploadDirectoryEnd) return false;
  dir = text.substr(0, text.size() - 1);
  if (dir.empty()) dir.push_back('.');
  return true;
}

// Works on a local record and copies it out at the very end, so a failed parse leaves arguments as
// the caller had it.
bool ParseArguments(int argc, const char* const argv[],
                    EngineArguments& arguments, std::string& error) {
  EngineArguments out;
  Seen seen;
  int i = 1;
  bool haveWord = false;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.empty()) return Fail(error, arg, "empty argument");
    if (ParseTransferWord(arg, out)) {
      haveWord = true;
      // Steps past the word before leaving, so i is the index of the argument after it. For "p1
      // s9600 Llog smb f @list" the word is argv[4] and i becomes 5.
      ++i;
      break;
    }
    if (!ParseOption(arg, out, seen, error)) return false;
  }
  // Checked after the loop because a transfer word ends the options even when some are absent. The
  // order here decides which absence is reported first.
  if (!seen.Port) return Missing(error, "p<port>");
  if (!seen.LineRate) return Missing(error, "s<line rate>");
  if (!seen.Log) return Missing(error, "L<transfer log>");
  if (!haveWord) return Missing(error, "smb, ssb, rmb or rsb");
  // Valid because haveWord is now known to be true, so i - 1 is the word's own index.
  const char* word = argv[i - 1];
  if (i >= argc) return Missing(error, "f after the transfer word");
  if (argv[i] != kFilesWord)
    return Fail(error, argv[i], "expected f after the transfer word");
  ++i;
  if (i >= argc) {
    return Missing(error, out.Way == Direction::Send
                              ? "@<send list>"
                              : "<upload directory> ending in '.'");
  }
  std::string target = argv[i];
  if (out.Way == Direction::Send) {
    // A size below 2 means the mark stands alone with no file name behind it.
    if (target.size() < 2 || target[0] != kSendListMark)
      return Fail(error, target, "send list must be given as @<file>");
    out.ListPath = target.substr(1);
  } else if (!StripReceiveDot(target, out.ReceiveDir)) {
    return Fail(error, target, "upload directory must end in '.'");
  }
  ++i;
  // The target must be the last argument; options placed after the transfer word are refused here
  // or at the earlier checks.
  if (i < argc) {
    return Fail(
        error, argv[i],
        (std::string("nothing may follow the target of ") + word).c_str());
  }
  arguments = out;
  return true;
}

// Every protocol other than Zmodem8k gets the YMODEM size, so a new protocol value needs a case
// here.
unsigned BlockBytesOf(Protocol kind) {
  return kind == Protocol::Zmodem8k ? kZmodemBlockBytes : kYmodemBlockBytes;
}

}  // namespace vizave
