// ymodem_header.cc - writing and reading block 0.
//
// Reading is bounded by the block and never trusts a number: digits that
// overflow their field make it "not given" rather than a wrapped value, and
// an announced size of exactly kUnknownSize is read as not given too.
#include "protocol/ymodem_header.h"

#include <limits>

#include "protocol/ymodem_block.h"

namespace vizave {
namespace {

void AppendOctal(std::string& out, std::uint64_t value) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

// Reads digits of `base` at data[at..size) into `value`; false when there
// are none or they overflow `limit` (the digits are consumed either way).
bool ReadNumber(const std::uint8_t* data, std::size_t size, std::size_t& at,
                unsigned base, std::uint64_t limit, std::uint64_t& value) {
  const std::size_t first = at;
  bool overflow = false;
  value = 0;
  while (at < size && data[at] >= '0' && data[at] < '0' + base) {
    const unsigned digit = data[at] - '0';
    if (value > (limit - digit) / base) overflow = true;
    if (!overflow) value = value * base + digit;
    ++at;
  }
  return at > first && !overflow;
}

}  // namespace

HeaderProblem EncodeYmodemHeader(const OutgoingFile& file, std::string& data) {
  data.clear();
  if (file.Name.empty()) return HeaderProblem::EmptyName;
  if (file.Name.find('\0') != std::string::npos) {
    return HeaderProblem::NulInName;
  }
  std::string fields = file.Name;
  fields.push_back('\0');
  fields += std::to_string(file.Bytes);
  fields.push_back(' ');
  AppendOctal(fields, file.ModifiedSeconds > 0
                          ? static_cast<std::uint64_t>(file.ModifiedSeconds)
                          : 0);
  fields.push_back(' ');
  AppendOctal(fields, file.Mode);
  // At least one NUL must end the fields inside the block.
  if (fields.size() + 1 > kLongBlock) return HeaderProblem::NameTooLong;
  const std::size_t blockSize =
      fields.size() + 1 <= kShortBlock ? kShortBlock : kLongBlock;
  fields.resize(blockSize, '\0');
  data = std::move(fields);
  return HeaderProblem::None;
}

ReceivedHeader ParseYmodemHeader(const std::uint8_t* data, std::size_t size) {
  ReceivedHeader header;
  std::size_t at = 0;
  while (at < size && data[at] != 0) ++at;
  if (at == 0) {
    header.EndOfBatch = true;
    return header;
  }
  header.File.Name.assign(reinterpret_cast<const char*>(data), at);
  if (at == size) return header;
  ++at;  // the NUL after the name

  std::uint64_t value = 0;
  if (ReadNumber(data, size, at, 10, std::numeric_limits<std::uint64_t>::max(),
                 value) &&
      value != kUnknownSize) {
    header.File.Bytes = value;
  }
  if (at >= size || data[at] != ' ') return header;
  ++at;
  if (ReadNumber(data, size, at, 8, std::numeric_limits<std::int64_t>::max(),
                 value)) {
    header.File.ModifiedSeconds = static_cast<std::int64_t>(value);
  }
  if (at >= size || data[at] != ' ') return header;
  ++at;
  if (ReadNumber(data, size, at, 8, std::numeric_limits<std::uint32_t>::max(),
                 value)) {
    header.File.Mode = static_cast<std::uint32_t>(value);
  }
  return header;
}

}  // namespace vizave
