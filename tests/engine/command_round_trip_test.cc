// command_round_trip_test.cc - the driver's command tail as the engine
// reads it.
//
// Each row is a request; the driver builds its tail and argument list,
// the engine parses that list, and what it parsed must be the request
// again: the same port, rates, log, way, protocol and paths, the carrier
// watched and the rate locked exactly when the link rate differs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arguments.h"
#include "engine/command_tail.h"
#include "send_request.h"

namespace {

// Checks that the builder and the parser agree on one text format. A row becomes an EngineRequest,
// BuildCommandTail and MakeArgumentList turn that into a null-terminated pointer list, and
// ParseArguments reads the list back for comparison with the row. A second, smaller test compares
// just the transfer words, once as the builder places them in the tail and once as
// FindTransferWord resolves them.
struct RoundTripRow {
  const char* Name;
  const Variant* Deliverable;
  Direction Way;
  std::uint16_t Port;
  std::uint32_t LineRate;
  std::uint16_t LinkRate;
  const char* Log;
  const char* Home;
  const char* Upload;
};

// Several paths hold blanks and text that looks like options, such as "L c l u9 f", so splitting
// the tail again at its blanks would yield extra arguments. In YmodemGet the link rate is 115200 &
// 0xFFFF = 49664, which makes it a row with differing rates. WidestRates takes the largest 32-bit
// and 16-bit values.
const std::vector<RoundTripRow> kRows = {
    {"ZmodemSend", &kVariantG, Direction::Send, 1, 38400, 38400, "xfer01.log",
     "/home/opus/", ""},
    {"ZmodemGetLinked", &kVariantG, Direction::Get, 2, 57600, 14400,
     "xfer02.log", "/home/opus/", "/home/opus/upload/"},
    {"YmodemSendLinked", &kVariantPlain, Direction::Send, 1, 2400, 1200,
     "xfer01.log", "/opus/", ""},
    {"YmodemGet", &kVariantPlain, Direction::Get, 255, 115200, 115200 & 0xFFFF,
     "xfer01.log", "/opus/", "/up/"},
    {"BlanksInEveryPath", &kVariantG, Direction::Send, 1, 300, 300,
     "my xfer.log", "/home/my opus /", ""},
    {"BlankInTheUpload", &kVariantPlain, Direction::Get, 1, 300, 300,
     "xfer01.log", "/opus/", "/up load/"},
    {"UploadIsTheCurrentDirectory", &kVariantG, Direction::Get, 1, 300, 300,
     "xfer01.log", "/opus/", ""},
    {"UploadWithoutItsSlash", &kVariantG, Direction::Get, 1, 300, 300,
     "xfer01.log", "/opus/", "/up"},
    {"OptionLettersInThePaths", &kVariantG, Direction::Send, 1, 300, 300,
     "L c l u9 f", "/p1 s2 smb f @/", ""},
    {"WidestRates", &kVariantG, Direction::Get, 1, 4294967295u, 65535,
     "xfer01.log", "/opus/", "/up/"},
};

// Collects the pointers up to the list's null and adds a null of its own, so the vector can serve
// as argv. The strings are not copied, so what the list points to must outlive the vector.
std::vector<const char*> ArgvOf(const ArgumentList& list) {
  std::vector<const char*> argv;
  for (int i = 0; list.Pointers[i] != nullptr; ++i) {
    argv.push_back(list.Pointers[i]);
  }
  argv.push_back(nullptr);
  return argv;
}

TEST(CommandRoundTripTest, TheEngineReadsTheRequestBack) {
  for (const RoundTripRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    EngineRequest request = test::SendRequest(*row.Deliverable, row.Home);
    request.Way = row.Way;
    request.Port = row.Port;
    request.LineRate = row.LineRate;
    request.LinkRate = row.LinkRate;
    request.TransferLog = MakeFixed(row.Log);
    request.UploadDirectory = MakeFixed(row.Upload);
    const CommandTail tail = BuildCommandTail(request);
    ASSERT_FALSE(IsCut(tail));
    ArgumentList list;
    MakeArgumentList(tail, "vizave.com", list);
    const std::vector<const char*> argv = ArgvOf(list);

    vizave::EngineArguments parsed;
    std::string error;
    // The closing null is in argv but not in the count: the program name and six arguments give a
    // size of 8 and a count of 7.
    ASSERT_TRUE(vizave::ParseArguments(int(argv.size()) - 1, argv.data(),
                                       parsed, error))
        << View(tail.Text) << ": " << error;
    const bool linked = row.LinkRate != row.LineRate;
    EXPECT_EQ(row.Port, parsed.Port);
    EXPECT_EQ(row.LineRate, parsed.LineRate);
    EXPECT_EQ(row.Log, parsed.LogPath);
    EXPECT_EQ(linked, parsed.HasLinkRate);
    // With equal rates the tail has no u argument, so the parsed link rate must be 0.
    EXPECT_EQ(linked ? row.LinkRate : 0u, parsed.LinkRate);
    EXPECT_EQ(linked, parsed.WatchCarrier);
    EXPECT_EQ(linked, parsed.RateLocked);
    EXPECT_EQ(row.Way, parsed.Way);
    EXPECT_EQ(row.Deliverable->Protocol, parsed.Kind);
    if (row.Way == Direction::Send) {
      // The "@" that marks the list in the tail is not part of the parsed path.
      EXPECT_EQ(std::string(row.Home) + std::string(View(request.SendList)),
                parsed.ListPath);
    } else {
      // An empty upload directory comes back as "."; otherwise the row's text returns unchanged,
      // with or without a closing slash.
      EXPECT_EQ(*row.Upload == '\0' ? "." : row.Upload, parsed.ReceiveDir);
    }
  }
}

// Each deliverable's transfer words, as the driver writes them and as the
// engine takes them.
TEST(CommandRoundTripTest, EachDeliverableHasItsWords) {
  const struct {
    const Variant* Deliverable;
    Direction Way;
    const char* Word;
  } kWords[] = {{&kVariantG, Direction::Send, "smb"},
                {&kVariantG, Direction::Get, "rmb"},
                {&kVariantPlain, Direction::Send, "ssb"},
                {&kVariantPlain, Direction::Get, "rsb"}};
  for (const auto& row : kWords) {
    SCOPED_TRACE(row.Word);
    EngineRequest request = test::SendRequest(*row.Deliverable);
    request.Way = row.Way;
    const CommandTail tail = BuildCommandTail(request);
    // Both rates are 2400 here, so indexes 0 to 2 hold the port, rate and log, and the word is at
    // 3. Differing rates would insert u, c and l and move it to 6.
    EXPECT_EQ(row.Word, std::string(View(TailArgument(tail, 3))));
    TransferWord found;
    ASSERT_TRUE(FindTransferWord(row.Word, found));
    EXPECT_EQ(row.Way, found.Way);
    EXPECT_EQ(row.Deliverable->Protocol, found.Protocol);
  }
  EXPECT_TRUE(
      TransferWordOf(Direction::Neither, EngineProtocol::Zmodem8k).empty());
}

}  // namespace
