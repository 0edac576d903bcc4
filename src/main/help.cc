// help.cc - the usage text and the version line.
#include "main/help.h"

#include <initializer_list>
#include <string_view>

#include "main/banner.h"
#include "platform/files.h"
#include "program_version.h"

namespace {

// The banner's version line and --version come from one number.
consteval bool BannerShowsVersion() {
  const std::string_view banner = kVersionLine;
  const std::string_view word = "Version ";
  // The prefix test comes first: once it holds, the banner has at least the 8 characters of word,
  // so the second substr starts within it. With "Version 2.5" the part compared with
  // kProgramVersion is "2.5".
  return banner.substr(0, word.size()) == word &&
         banner.substr(word.size()) == std::string_view(kProgramVersion);
}
static_assert(BannerShowsVersion(), "kVersionLine and kProgramVersion differ");

// Writes the pieces in order; false when one of them was refused.
bool Put(std::initializer_list<std::string_view> pieces) {
  SystemError ignored;
  // WriteFile also gives false for a short write, so the first piece not taken whole ends the
  // loop; the pieces before it stay written.
  for (const std::string_view piece : pieces)
    if (!WriteFile(kStandardOutput, piece.data(), piece.size(), ignored))
      return false;
  return true;
}

bool PutUsage(const Variant& v) {
  const std::string_view name = v.ProgramName;
  // MakeWorkFileNames builds the control and result names from this same prefix, so the text shows
  // the names a run uses.
  const std::string_view prefix = v.ProtocolName;
  return Put({"Usage: ",
              name,
              " -T<n>\n",  //
              "       ",
              name,
              " --help | --version\n\n",
              "An external file-transfer protocol for the OPUS BBS. OPUS ",
              "writes the\ncontrol file ",
              prefix,
              "<nn>.ctl and starts ",
              name,
              " -T<n> in the node's directory;\n",
              "the driver runs ./vizave.com over the caller's line, ",
              "writes the result\nfile ",
              prefix,
              "<nn>.log and appends to OPUS's activity log. Port N is the ",
              "device\nin ZAPTA_PORT<N> (else /dev/ttyS0 for 1, ",
              "/dev/ttyS1 for 2).\n\n",
              "  --help     show this text and exit\n",
              "  --version  show the version and exit\n\n",
              "See zapta8k(1).\n"});
}

}  // namespace

PersonsRequest ReadPersonsRequest(const CommandLine& line) {
  // Count includes the program name, so 2 means one word; "--help -T1" counts 3 and goes to the
  // run. The test also keeps Words[1] from being read when there is none.
  if (line.Count != 2) return PersonsRequest::None;
  const std::string_view word = line.Words[1];
  if (word == "--help") return PersonsRequest::Help;
  if (word == "--version") return PersonsRequest::Version;
  return PersonsRequest::None;
}

int AnswerPersonsRequest(const Variant& variant, PersonsRequest request) {
  // Any request but Help prints the version, None too, so callers rule None out first.
  const bool written =
      request == PersonsRequest::Help
          ? PutUsage(variant)
          : Put({variant.ProgramName, " ", kProgramVersion, "\n"});
  return written ? 0 : 1;
}
