// memory_files.h - files in memory for the protocol machines' tests: a
// FileSource over strings and a FileSink that records what it was given,
// each able to fail where a case says, and the test contents they carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "protocol/transfer_machine.h"

namespace test {

/// A list of files handed out one at a time, as a FileSource's Next and
/// Count do: the next file and true, or false at the list's end.
inline bool NextListed(const std::vector<vizave::OutgoingFile>& files,
                       std::size_t& given, vizave::OutgoingFile& file) {
  if (given >= files.size()) return false;
  file = files[given++];
  return true;
}

/// The files and bytes of the whole list.
inline vizave::BatchCount CountListed(
    const std::vector<vizave::OutgoingFile>& files) {
  vizave::BatchCount count;
  for (const vizave::OutgoingFile& file : files) {
    ++count.Files;
    count.Bytes += file.Bytes;
  }
  return count;
}

/// Files held in memory, one string each.
struct MemorySource : vizave::FileSource {
  std::vector<vizave::OutgoingFile> Files;  ///< what Next gives, in order
  std::vector<std::string> Contents;        ///< one per file
  std::size_t Given = 0;                    ///< files Next gave
  std::set<std::size_t> FailOpen;           ///< indexes whose Open fails
  std::uint64_t FailReadAt = vizave::kUnknownSize;  ///< Read at or past: -1
  /// At most this much a Read (a sender must loop over short reads).
  std::size_t MostPerRead = ~std::size_t{0};
  std::size_t OpenIndex = 0;  ///< index of the open file
  int Opens = 0;              ///< successful Open calls
  int Closes = 0;             ///< Close calls

  bool Next(vizave::OutgoingFile& file) override {
    return NextListed(Files, Given, file);
  }
  vizave::BatchCount Count() const override { return CountListed(Files); }
  bool Open(std::size_t index) override {
    if (FailOpen.count(index) != 0 || index >= Contents.size()) return false;
    OpenIndex = index;
    ++Opens;
    return true;
  }
  long Read(std::uint64_t offset, std::uint8_t* data,
            std::size_t size) override {
    if (offset >= FailReadAt) return -1;
    const std::string& file = Contents[OpenIndex];
    if (offset >= file.size()) return 0;
    std::size_t n = file.size() - static_cast<std::size_t>(offset);
    if (n > size) n = size;
    if (n > MostPerRead) n = MostPerRead;
    file.copy(reinterpret_cast<char*>(data), n,
              static_cast<std::size_t>(offset));
    return static_cast<long>(n);
  }
  void Close() override { ++Closes; }
};

/// One file as a MemorySink took it.
struct SunkFile {
  vizave::IncomingFile Offer;  ///< what Begin was given
  std::string Data;            ///< every byte Write took, in order
  bool Ended = false;          ///< End was called
  bool Complete = false;       ///< End's argument
};

/// Keeps every file it takes in memory; refuses the names in Refuse (or
/// every file), fails a Write past FailWriteAfter bytes of a file, and
/// fails End of a complete file when FailEnd.
struct MemorySink : vizave::FileSink {
  std::vector<SunkFile> Files;  ///< the files taken, in order
  bool RefuseAll = false;
  std::set<std::string> Refuse;                  ///< names Begin declines
  std::size_t FailWriteAfter = ~std::size_t{0};  ///< bytes before Write fails
  bool FailEnd = false;
  std::uint64_t Free = vizave::kUnknownSize;  ///< what FreeBytes answers
  int Ends = 0;                               ///< End calls

  std::uint64_t FreeBytes() override { return Free; }

  bool Begin(const vizave::IncomingFile& file) override {
    if (RefuseAll || Refuse.count(file.Name) != 0) return false;
    Files.push_back(SunkFile{file, {}, false, false});
    return true;
  }
  bool Write(const std::uint8_t* data, std::size_t size) override {
    SunkFile& file = Files.back();
    if (file.Data.size() + size > FailWriteAfter) return false;
    file.Data.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  bool End(bool complete) override {
    ++Ends;
    Files.back().Ended = true;
    Files.back().Complete = complete;
    return !(complete && FailEnd);
  }
};

/// The bytes of a string as a machine's input.
inline const std::uint8_t* U8(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

/// Bytes 0..n-1 of a fixed pseudo-random sequence with every byte value.
inline std::string Pattern(std::size_t n, std::uint32_t seed = 1) {
  std::string out(n, '\0');
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<char>(i % 512 < 256 ? i % 256 : x >> 24);
  }
  return out;
}

/// Files to send named `prefix`0, `prefix`1, ... with the sizes of
/// `contents`.
inline std::vector<vizave::OutgoingFile> OutgoingFiles(
    const std::vector<std::string>& contents, const std::string& prefix,
    const std::string& suffix = "", std::int64_t modified = 0,
    std::uint32_t mode = 0) {
  std::vector<vizave::OutgoingFile> files;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    files.push_back(vizave::OutgoingFile{prefix + std::to_string(i) + suffix,
                                         contents[i].size(), modified, mode});
  }
  return files;
}

/// The events of one kind, in order.
inline std::vector<vizave::FileEvent> EventsOf(const vizave::MachineIo& io,
                                               vizave::EventKind kind) {
  std::vector<vizave::FileEvent> out;
  for (const vizave::FileEvent& event : io.Events) {
    if (event.Kind == kind) out.push_back(event);
  }
  return out;
}

}  // namespace test
