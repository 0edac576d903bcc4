// transfer_log_layout.cc - the separators of the transfer log's items.
#include "common/transfer_log_layout.h"

bool SeparatesItems(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool EndsItem(char c) {
  return SeparatesItems(c) || c == '\n' || c == kEndOfText;
}
