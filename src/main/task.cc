// task.cc - arguments, task number, work file names, home directory.
#include "main/task.h"

#include <iterator>

#include "dos/dos_path.h"
#include "text/failure.h"
#include "text/fixed_string.h"
#include "text/text_file.h"

namespace {

bool IsArgumentSeparator(unsigned char c) {
  return (c >= 0x01 && c <= 0x20) || c == ',';
}

// Calls `take` with each argument, a view into its word of the command
// line, until it returns true. An argument never spans two words: the
// blank that joins them is a separator.
template <typename Take>
void ForEachArgument(const CommandLine& line, Take take) {
  for (int w = 1; w < line.Count; ++w) {
    const char* p = line.Words[w];
    while (*p != '\0') {
      while (*p != '\0' &&
             IsArgumentSeparator(static_cast<unsigned char>(*p))) {
        ++p;
      }
      const char* const start = p;
      while (*p != '\0' &&
             !IsArgumentSeparator(static_cast<unsigned char>(*p))) {
        ++p;
      }
      if (p != start && take(std::string_view(start, std::size_t(p - start)))) {
        return;
      }
    }
  }
}

// Argument `index` whole, however long; empty for 0 or past the last.
std::string_view WholeArgument(const CommandLine& line, int index) {
  std::string_view result;
  int at = 0;
  ForEachArgument(line, [&](std::string_view argument) {
    if (++at != index) return false;
    result = argument;
    return true;
  });
  return result;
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
  return MakeFixed(WholeArgument(line, index));
}

// One pass over the arguments: each -T option's value is judged as it is
// met, on the whole argument (a value cut to the capacity of a FixedString
// would be another task's), and the first one that is not 0 ends the walk.
std::uint8_t GetTaskNumber(const CommandLine& line) {
  std::uint32_t task = 0;
  ForEachArgument(line, [&](std::string_view argument) {
    if (!Match(argument, "-T*")) return false;
    const std::string_view value = Tail(argument, 2);
    if (!TaskValueFits(value)) {
      Fail("Task", "number above 255", View(MakeFixed(argument)));
    }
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
          name(variant.ProtocolName, ".lst"), name("xfer", ".log")};
}

WorkFiles FindWorkFiles(const WorkFiles& files, const DriveMap& drives) {
  FixedString names[] = {files.Control, files.Result, files.SendList,
                         files.TransferLog};
  FindInCurrentDirectory(drives, names, int(std::size(names)));
  return {names[0], names[1], names[2], names[3]};
}

FixedString GetHomeDirectory() {
  FixedString home = MakeFixed("/");
  Append(home, View(CurrentDirectory()));
  Append(home, "/");
  return home;
}
