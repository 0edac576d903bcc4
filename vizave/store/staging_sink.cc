// staging_sink.cc - writes incoming files into the staging directory.
#include "store/staging_sink.h"

#include <cerrno>
#include <cstring>

#include "system.h"

namespace vizave {

bool StagingSink::Begin(const IncomingFile& file) {
  if (Fd >= 0) End(false);
  LandedFile landed;
  landed.SentName = file.Name;
  const std::string staged = std::to_string(Files.size() + 1);
  Fd = SystemCalls.OpenAt(Dir->Fd, staged.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
  if (Fd < 0) {
    landed.Problem =
        std::string("cannot create a staged file: ") + std::strerror(errno);
  } else {
    landed.StagedName = staged;
  }
  Files.push_back(landed);
  return Fd >= 0;
}

bool StagingSink::Flush() {
  if (Fd < 0 || Files.empty()) return false;
  LandedFile& landed = Files.back();
  std::size_t at = 0;
  while (at < Buffer.size()) {
    const ssize_t n =
        SystemCalls.Write(Fd, Buffer.data() + at, Buffer.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      landed.Problem = std::string("cannot write a staged file: ") +
                       std::strerror(n < 0 ? errno : ENOSPC);
      Buffer.clear();
      return false;
    }
    at += static_cast<std::size_t>(n);
    landed.Bytes += static_cast<std::uint64_t>(n);
  }
  Buffer.clear();
  return true;
}

bool StagingSink::Write(const std::uint8_t* data, std::size_t size) {
  if (Fd < 0 || Files.empty() || !Files.back().Problem.empty()) return false;
  // Gathered, so that a stop-and-wait sender's block is answered before
  // the disk is: the file is written kStagingWriteBytes at a time.
  Buffer.append(reinterpret_cast<const char*>(data), size);
  return Buffer.size() < kStagingWriteBytes || Flush();
}

bool StagingSink::End(bool complete) {
  if (Fd < 0) return false;
  const bool flushed = Flush();
  const bool closed = SystemCalls.Close(Fd) == 0;
  Fd = -1;
  LandedFile& landed = Files.back();
  if (!closed && landed.Problem.empty())
    landed.Problem =
        std::string("cannot close a staged file: ") + std::strerror(errno);
  landed.Complete = complete && flushed && closed && landed.Problem.empty();
  return landed.Complete || !complete;
}

StagingSink::~StagingSink() {
  if (Fd >= 0) SystemCalls.Close(Fd);
}

}  // namespace vizave
