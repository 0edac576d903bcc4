// fuzz_engine_arguments.cc - the engine's argument parsing, and the
// driver's command tail as the engine parses it.
//
// An even first byte: the rest, split at NUL bytes, is the engine's argv.
// ParseArguments either refuses it with one line that names the fault, or
// accepts it, and then the arguments written back from what it parsed are
// accepted again and parse to the same values.
//
// An odd first byte: the rest is an engine request (port, rates, direction,
// deliverable, paths). The driver builds its command tail and argument list
// from it; unless the tail was cut (the driver then stops before the engine
// runs) or the port is outside the engine's 1 to 255, the engine must
// accept those arguments and find in them exactly what the driver put in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "engine/command_tail.h"
#include "fuzz_support.h"
#include "variants/variant.h"

namespace {

using vizave::EngineArguments;

// The two deliverables' engine words.
const Variant* const Deliverables[] = {&kVariantG, &kVariantPlain};

constexpr Direction Directions[] = {Direction::Send,    Direction::Get,
                                    Direction::Send,    Direction::Get,
                                    Direction::Neither, Direction::Neither};

std::string Describe(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += "[" + word + "]";
  return text;
}

bool Parse(const std::vector<std::string>& words, EngineArguments& parsed,
           std::string& error) {
  std::vector<const char*> argv = {"vizave.com"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  return vizave::ParseArguments(int(argv.size()) - 1, argv.data(), parsed,
                                error);
}

bool Same(const EngineArguments& a, const EngineArguments& b) {
  return a.Port == b.Port && a.LineRate == b.LineRate &&
         a.LogPath == b.LogPath && a.HasLinkRate == b.HasLinkRate &&
         a.LinkRate == b.LinkRate && a.WatchCarrier == b.WatchCarrier &&
         a.RateLocked == b.RateLocked && a.Way == b.Way && a.Kind == b.Kind &&
         a.ListPath == b.ListPath && a.ReceiveDir == b.ReceiveDir;
}

// The arguments that say what `a` holds, in the engine's order.
std::vector<std::string> Written(const EngineArguments& a) {
  std::vector<std::string> words = {"p" + std::to_string(a.Port),
                                    "s" + std::to_string(a.LineRate),
                                    "L" + a.LogPath};
  if (a.HasLinkRate) words.push_back("u" + std::to_string(a.LinkRate));
  if (a.WatchCarrier) words.push_back("c");
  if (a.RateLocked) words.push_back("l");
  const bool send = a.Way == Direction::Send;
  words.emplace_back(TransferWordOf(a.Way, a.Kind));
  words.emplace_back(kFilesWord);
  words.push_back(send ? "@" + a.ListPath : a.ReceiveDir + ".");
  return words;
}

void CheckParsedArgv(std::string_view input) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= input.size() && words.size() < 24) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    words.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  EngineArguments parsed;
  std::string error;
  if (!Parse(words, parsed, error)) {
    // The refusal quotes the bad argument with its control characters
    // escaped, so it is always one line.
    if (error.empty() || error.find('\n') != std::string::npos) {
      fuzz::Broken("a refusal without a one-line reason", Describe(words));
    }
    if (error.rfind("bad argument '", 0) != 0 &&
        error.rfind("missing argument: ", 0) != 0) {
      fuzz::Broken("a refusal in another form", error);
    }
    return;
  }
  if (parsed.Port < 1 || parsed.Port > 255 || parsed.LogPath.empty()) {
    fuzz::Broken("accepted a port or log outside the rules", Describe(words));
  }
  const std::vector<std::string> again = Written(parsed);
  EngineArguments reparsed;
  if (!Parse(again, reparsed, error) || !Same(parsed, reparsed)) {
    fuzz::Broken("what was parsed does not parse back the same",
                 Describe(words) + " -> " + Describe(again) + " " + error);
  }
}

std::string_view TakePath(std::string_view& input) {
  const std::size_t end = std::min(input.find('\0'), input.size());
  const std::string_view path = input.substr(0, end);
  input.remove_prefix(std::min(end + 1, input.size()));
  return path;
}

void CheckDriverTail(std::string_view input) {
  EngineRequest request{};
  const auto choice = fuzz::Take<std::uint8_t>(input);
  const Variant& variant = *Deliverables[choice & 1];
  request.Protocol = variant.Protocol;
  request.Way = Directions[(choice >> 1) % 6];
  request.Port = fuzz::Take<std::uint16_t>(input) % 300;
  request.LineRate = fuzz::Take<std::uint32_t>(input);
  request.LinkRate = (choice & 0x80) ? std::uint16_t(request.LineRate)
                                     : fuzz::Take<std::uint16_t>(input);
  request.TransferLog = MakeFixed(TakePath(input));
  request.HomeDirectory = MakeFixed(TakePath(input));
  request.SendList = MakeFixed(TakePath(input));
  request.UploadDirectory = MakeFixed(TakePath(input));

  const CommandTail tail = BuildCommandTail(request);
  if (IsCut(tail)) return;
  ArgumentList list;
  MakeArgumentList(tail, "vizave.com", list);
  std::vector<std::string> words;
  std::string joined;
  for (int i = 1; list.Pointers[i] != nullptr; ++i) {
    words.emplace_back(list.Pointers[i]);
    joined += (i > 1 ? " " : "") + words.back();
  }
  if (joined != View(tail.Text)) {
    fuzz::Broken("the arguments do not join back into the tail",
                 Describe(words));
  }

  const bool send = request.Way == Direction::Send;
  const bool get = request.Way == Direction::Get;
  const std::string sendList = std::string(View(request.HomeDirectory)) +
                               std::string(View(request.SendList));
  if (!send && !get) return;  // no transfer word: the engine refuses
  if (request.Port < 1 || request.Port > 255) return;
  if (Length(request.TransferLog) == 0) return;
  if (send && sendList.empty()) return;

  EngineArguments parsed;
  std::string error;
  if (!Parse(words, parsed, error)) {
    fuzz::Broken("the engine refuses the driver's tail",
                 std::string(View(tail.Text)) + " : " + error);
  }
  const std::string upload(View(request.UploadDirectory));
  const bool linked = request.LinkRate != request.LineRate;
  const bool same =
      parsed.Port == request.Port && parsed.LineRate == request.LineRate &&
      parsed.LogPath == View(request.TransferLog) &&
      parsed.HasLinkRate == linked && parsed.WatchCarrier == linked &&
      parsed.RateLocked == linked &&
      (!linked || parsed.LinkRate == request.LinkRate) &&
      (send ? parsed.Way == Direction::Send && parsed.ListPath == sendList
            : parsed.Way == Direction::Get &&
                  parsed.ReceiveDir == (upload.empty() ? "." : upload));
  if (!same) {
    fuzz::Broken("the engine reads another request from the tail",
                 std::string(View(tail.Text)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1),
                               size - 1);
  if (data[0] % 2 == 0) {
    CheckParsedArgv(input);
  } else {
    CheckDriverTail(input);
  }
  return 0;
}
