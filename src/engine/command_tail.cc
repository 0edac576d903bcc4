// command_tail.cc - building the engine's command tail piece by piece.
//
// Fixed words (the option letters, numbers and the transfer word) start a
// new argument at each of their blanks; paths are put in whole. Every piece
// counts towards the tail's whole length, also past the point where its text is
// cut.
#include "engine/command_tail.h"

#include <cstring>

namespace {

void Put(CommandTail& tail, std::string_view text) {
  Append(tail.Text, text);
  tail.Needed += int(text.size());
}

// A blank of a fixed word: it ends one argument, and the next one begins
// right after it when that place is still inside the text.
void PutWords(CommandTail& tail, std::string_view words) {
  for (;;) {
    const std::size_t blank = words.find(' ');
    if (blank == std::string_view::npos) break;
    Put(tail, std::string_view(words.data(), blank + 1));
    if (tail.Needed <= kFixedCapacity && tail.Count < kMaxTailArguments) {
      tail.Starts[tail.Count++] = std::uint8_t(tail.Needed);
    }
    words.remove_prefix(blank + 1);
  }
  Put(tail, words);
}

void PutPath(CommandTail& tail, std::string_view path) { Put(tail, path); }

void PutChar(CommandTail& tail, char c) { Put(tail, std::string_view(&c, 1)); }

// A blank, then `word`: the blank starts the word's argument.
void PutArgument(CommandTail& tail, std::string_view word) {
  PutWords(tail, " ");
  PutWords(tail, word);
}

// A blank, then an option's letter; its value follows at once.
void PutOption(CommandTail& tail, char letter) {
  PutWords(tail, " ");
  PutChar(tail, letter);
}

void PutNumber(CommandTail& tail, std::uint32_t value) {
  PutWords(tail, View(DecimalText(value)));
}

}  // namespace

CommandTail BuildCommandTail(const EngineRequest& request) {
  CommandTail tail{};
  tail.Count = 1;
  tail.Starts[0] = 0;
  PutChar(tail, kPortOption);
  PutNumber(tail, request.Port);
  PutOption(tail, kLineRateOption);
  PutNumber(tail, request.LineRate);
  PutOption(tail, kTransferLogOption);
  PutPath(tail, View(request.TransferLog));
  if (request.LinkRate != request.LineRate) {
    PutOption(tail, kLinkRateOption);
    PutNumber(tail, request.LinkRate);
    PutArgument(tail, kWatchCarrierWord);
    PutArgument(tail, kRateLockedWord);
  }
  if (request.Way == Direction::Neither) return tail;
  PutArgument(tail, TransferWordOf(request.Way, request.Protocol));
  PutArgument(tail, kFilesWord);
  PutWords(tail, " ");
  if (request.Way == Direction::Send) {
    PutChar(tail, kSendListMark);
    PutPath(tail, View(request.HomeDirectory));
    PutPath(tail, View(request.SendList));
  } else {
    PutPath(tail, View(request.UploadDirectory));
    PutChar(tail, kUploadDirectoryEnd);
  }
  return tail;
}

bool IsCut(const CommandTail& tail) { return tail.Needed > kFixedCapacity; }

FixedString TailArgument(const CommandTail& tail, int index) {
  if (index < 0 || index >= tail.Count) return MakeFixed("");
  const std::string_view text = View(tail.Text);
  const std::size_t start = tail.Starts[index];
  // The next argument begins one past the blank that ends this one.
  const std::size_t end =
      index + 1 < tail.Count ? tail.Starts[index + 1] - 1u : text.size();
  return MakeFixed(std::string_view(text.data() + start, end - start));
}

void MakeArgumentList(const CommandTail& tail, const char* program,
                      ArgumentList& list) {
  const std::string_view text = View(tail.Text);
  std::memcpy(list.Bytes, text.data(), text.size());
  list.Bytes[text.size()] = '\0';
  list.Pointers[0] = program;
  for (int i = 0; i < tail.Count; ++i) {
    if (i > 0) list.Bytes[tail.Starts[i] - 1] = '\0';
    list.Pointers[i + 1] = list.Bytes + tail.Starts[i];
  }
  list.Pointers[tail.Count + 1] = nullptr;
}
