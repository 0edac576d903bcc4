// fuzz_engine_log.cc - the engine's transfer-log lines as the driver reads
// them, and the engine's cleaning of the names a caller uploads.
//
// The input is a run of records (status, size, error count, a name of any
// bytes up to a NUL). The engine formats each as a log line and the driver
// reads the file of those lines back: one record per line, the status, the
// size (4294967295 for one that 32 bits cannot hold) and the log-safe name
// exactly as written, for every name that fits the driver's FixedString. Each
// name is also cleaned as an upload name: never empty, never a path, never
// hidden, never a control character or a blank, never longer than the engine's
// limit, and still so when shortened to fit the room its directory leaves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine_limits.h"
#include "fuzz_support.h"
#include "log/log_item.h"
#include "log/transfer_log.h"
#include "report/transfer_log.h"
#include "store/names.h"

namespace {

constexpr char Statuses[] = {'S', 'R', 'E', 'L'};
constexpr std::size_t MaxRecords = 8;

void CheckUploadName(const std::string& sent) {
  const std::string clean = vizave::CleanUploadName(sent);
  if (clean.empty() || clean.size() > vizave::kUploadNameMaxBytes ||
      clean[0] == '.' || clean == "." || clean == "..") {
    fuzz::Broken("an upload name that is empty, hidden or too long", clean);
  }
  for (const char c : clean) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || c == '/' || c == '\\') {
      fuzz::Broken("an upload name with a byte it must not hold", clean);
    }
  }
  if (vizave::CleanUploadName(clean) != clean) {
    fuzz::Broken("cleaning a clean name changes it", clean);
  }
  // Shortened to fit any room, it stays a clean name within that room.
  for (const std::size_t room :
       {std::size_t(1), std::size_t(7), clean.size() / 2, clean.size()}) {
    const std::string fitted = vizave::FitUploadName(clean, room);
    if (fitted.empty() || fitted.size() > std::max(room, std::size_t(1)) ||
        vizave::CleanUploadName(fitted) != fitted ||
        (clean.size() <= room && fitted != clean)) {
      fuzz::Broken("a name fitted to its room is not a clean name in it",
                   clean + " -> " + fitted);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<vizave::LogRecord> records;
  while (!input.empty() && records.size() < MaxRecords) {
    vizave::LogRecord record;
    record.Status = Statuses[fuzz::Take<std::uint8_t>(input) % 4];
    record.Bytes = fuzz::Take<std::uint64_t>(input);
    record.Errors = fuzz::Take<std::uint16_t>(input);
    record.ElapsedNanos = fuzz::Take<std::uint16_t>(input);
    record.BlockBytes = 8192;
    const std::size_t end = std::min(input.find('\0'), input.size());
    record.Name = std::string(input.substr(0, end));
    input.remove_prefix(std::min(end + 1, input.size()));
    CheckUploadName(record.Name);
    if (record.Name.empty()) continue;  // the engine always names a file
    records.push_back(record);
  }

  std::string lines;
  for (const vizave::LogRecord& record : records) {
    const std::string line = vizave::FormatLogLine(record);
    if (line.find('\n') != line.size() - 1) {
      fuzz::Broken("a log line that is not one line", line);
    }
    lines += line;
  }
  static const std::string path = fuzz::WorkPath("xfer01.log");
  fuzz::WriteBytes(path, reinterpret_cast<const std::uint8_t*>(lines.data()),
                   lines.size());

  std::vector<TransferRecord> read;
  auto reader = [&] {
    TextFile log;
    Open(log, MakeFixed(path));
    TransferRecord record;
    while (ReadTransferRecord(log, record)) read.push_back(record);
    Close(log);
  };
  if (fuzz::RunGuarded(reader).Failed) fuzz::Broken("reading the log failed");
  if (read.size() != records.size()) {
    fuzz::Broken("not one record per line", lines);
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string name = vizave::LogSafeName(records[i].Name);
    const std::uint32_t size =
        std::uint32_t(std::min<std::uint64_t>(records[i].Bytes, UINT32_MAX));
    if (read[i].Status.Letter != records[i].Status || read[i].Size != size) {
      fuzz::Broken("status or size read back wrong", lines);
    }
    if (name.size() <= std::size_t(kFixedCapacity) &&
        View(read[i].FileName) != name) {
      fuzz::Broken("the name read back is not the name written", name);
    }
  }
  return 0;
}
