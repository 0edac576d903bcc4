// engine_command.cc - the transfer words, looked up both ways.
#include "common/engine_command.h"

std::string_view TransferWordOf(Direction way, EngineProtocol protocol) {
  for (const TransferWord& word : kTransferWords) {
    if (word.Way == way && word.Protocol == protocol) return word.Word;
  }
  // Reached for Direction::Neither, which no row of the table holds.
  return {};
}

bool FindTransferWord(std::string_view word, TransferWord& found) {
  for (const TransferWord& known : kTransferWords) {
    if (known.Word == word) {
      // The whole row is copied; when no word matches, `found` keeps what it held.
      found = known;
      return true;
    }
  }
  return false;
}
