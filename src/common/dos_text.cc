// dos_text.cc - the bytes that separate and end the items of DOS text.
#include "common/dos_text.h"

bool SeparatesItems(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool EndsItem(char c) {
  return SeparatesItems(c) || c == '\n' || c == kEndOfText;
}
