// file_source_test.cc - a sent file read ahead in large pieces: the
// machine's small reads in order, across the pieces, back to an earlier
// offset, at and past the file's end, each as a plain read would give.
#include "store/file_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "capture.h"

namespace vizave {
namespace {

TEST(FileSourceTest, ReadsAsPlainReadsWould) {
  test::ScopedTempDir directory;
  std::string bytes(3 * kReadAheadBytes + 1234, '\0');
  std::mt19937 random(4);
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string path = directory.Path() + "/BIG.BIN";
  test::WriteFileBytes(path, bytes);

  PathFileSource source;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_LE(0, fd);
  source.Adopt(fd);
  struct Case {
    std::uint64_t Offset;
    std::size_t Size;
  };
  // In order across a piece's end, back (a reposition), one larger than
  // a piece, at and past the end.
  const Case cases[] = {{0, 8192},
                        {8192, 8192},
                        {kReadAheadBytes - 100, 8192},
                        {1000, 1024},
                        {7, 2 * kReadAheadBytes},
                        {bytes.size() - 10, 8192},
                        {bytes.size(), 8192},
                        {bytes.size() + 5, 10}};
  for (const Case& c : cases) {
    std::string got(c.Size, '\0');
    const long n = source.Read(
        c.Offset, reinterpret_cast<std::uint8_t*>(got.data()), c.Size);
    const std::size_t want =
        c.Offset >= bytes.size()
            ? 0
            : std::min<std::size_t>(c.Size, bytes.size() - c.Offset);
    ASSERT_EQ(static_cast<long>(want), n) << c.Offset;
    EXPECT_EQ(want == 0 ? "" : bytes.substr(c.Offset, want),
              got.substr(0, want))
        << c.Offset;
  }
  source.Close();
  std::uint8_t byte = 0;
  EXPECT_EQ(-1, source.Read(0, &byte, 1));
}

}  // namespace
}  // namespace vizave
