// task.cc - arguments, task number, work file names, home directory.
#include "main/task.h"

#include "text/failure.h"
#include "text/text_file.h"

namespace {

bool IsArgumentSeparator(unsigned char c) {
  return (c >= 0x01 && c <= 0x20) || c == ',';
}

// Walks the words after the program name as one text, a blank between two
// words, calling `take` with each argument's start and length until it
// returns true.
template <typename Take>
void ForEachArgument(const CommandLine& line, Take take) {
  char piece[kFixedCapacity];
  int length = 0;
  bool inArgument = false;
  auto flush = [&]() {
    const bool stop = inArgument && take(std::string_view(piece, length));
    inArgument = false;
    length = 0;
    return stop;
  };
  for (int w = 1; w < line.Count; ++w) {
    for (const char* p = line.Words[w]; *p != '\0'; ++p) {
      if (IsArgumentSeparator(static_cast<unsigned char>(*p))) {
        if (flush()) return;
      } else {
        inArgument = true;
        if (length < kFixedCapacity) piece[length++] = *p;
      }
    }
    if (flush()) return;  // the blank that joins two words
  }
}

// True when the decimal value of `text`, read the way TextToUnsigned reads
// it, is at most 255. Counting the significant digits first catches values
// that would wrap around 32 bits onto a small number.
bool TaskValueFits(std::string_view text) {
  int significant = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') continue;
    if (significant > 0 || c != '0') ++significant;
  }
  return significant <= 3 && TextToUnsigned(text, 10) <= 255;
}

}  // namespace

int ArgumentCount(const CommandLine& line) {
  int count = 0;
  ForEachArgument(line, [&](std::string_view) {
    ++count;
    return false;
  });
  return count;
}

FixedString Argument(const CommandLine& line, int index) {
  FixedString result = MakeFixed("");
  int at = 0;
  ForEachArgument(line, [&](std::string_view argument) {
    if (++at != index) return false;
    Copy(result, argument);
    return true;
  });
  return result;
}

// One pass over the arguments: each -T option's value is judged as it is
// met, and the first one that is not 0 ends the walk.
std::uint8_t GetTaskNumber(const CommandLine& line) {
  std::uint32_t task = 0;
  ForEachArgument(line, [&](std::string_view argument) {
    FixedString option = MakeFixed(argument);
    Caps(option);
    if (!Match(View(option), "-T*")) return false;
    const std::string_view value = View(option).substr(2);
    if (!TaskValueFits(value)) Fail("Task", "number above 255", argument);
    task = TextToUnsigned(value, 10);
    return task != 0;
  });
  return std::uint8_t(task);
}

WorkFiles MakeWorkFileNames(const Variant& variant, std::uint8_t task) {
  FixedString number = DecimalText(task);
  if (task < 10) Insert(number, "0", 0);
  auto name = [&](std::string_view prefix, std::string_view extension) {
    FixedString s = MakeFixed(prefix);
    Append(s, View(number));
    Append(s, extension);
    return s;
  };
  return {name(variant.ProtocolName, ".ctl"),
          name(variant.ProtocolName, ".log"),
          name(variant.ProtocolName, ".lst"), name("dsz", ".log")};
}

FixedString GetHomeDirectory() {
  FixedString home = MakeFixed("/");
  Append(home, View(CurrentDirectory()));
  Append(home, "/");
  return home;
}
