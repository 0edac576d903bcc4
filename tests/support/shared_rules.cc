// shared_rules.cc - the rows of the shared rules' tables.
#include "shared_rules.h"

namespace test {

// Returns fixed rows that pair inputs with expected results for drive roots, path containment,
// port devices, send lists and log lines. Each call builds a new vector, so callers share no
// state. The first two tables meet at one point: a root of "/" is kept as "", and "" is then a
// root that holds absolute paths.
std::vector<DriveRootCase> DriveRootCases() {
  // The longest root kept leaves room for "/" and one character within
  // the driver's 180-character paths.
  const std::string longest = "/" + std::string(177, 'd');
  return {
      {"/srv/dos/c", true, "/srv/dos/c", ""},
      {"/srv/dos/c/", true, "/srv/dos/c", ""},
      {"/srv/z//", true, "/srv/z", ""},
      {"/", true, "", ""},
      {longest, true, longest, ""},
      {"dos/c", false, "", "root not absolute"},
      {"./c", false, "", "root not absolute"},
      {"C:\\", false, "", "root not absolute"},
      {longest + "d", false, "", "root too long"},
  };
}

std::vector<UnderRootCase> UnderRootCases() {
  // "/srv/c2" starts with "/srv/c" but is not under it, because the match must stop at a "/" or at
  // the path's end.
  return {
      {"/srv/c", "/srv/c", true},        {"/srv/c/", "/srv/c", true},
      {"/srv/c/opus/x", "/srv/c", true}, {"/srv/c2", "/srv/c", false},
      {"/srv/c2/x", "/srv/c", false},    {"/srv", "/srv/c", false},
      {"srv/c/x", "/srv/c", false},      {"/anything", "", true},
      {"relative", "", false},           {"", "", false},
  };
}

std::vector<PortDeviceCase> PortDeviceCases() {
  // An empty value counts as unset. Only ports 1 and 2 have a default, so port 3 needs a value.
  return {
      {1, nullptr, "/dev/ttyS0"},
      {2, nullptr, "/dev/ttyS1"},
      {1, "", "/dev/ttyS0"},
      {2, "", "/dev/ttyS1"},
      {1, "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {3, "/dev/pts/4", "/dev/pts/4"},
      {1, "-", "-"},
      {3, nullptr, nullptr},
      {3, "", nullptr},
      {255, nullptr, nullptr},
  };
}

std::vector<SendListCase> SendListCases() {
  // The literals break after \x1a because a hex escape would swallow a following "b" or "c" as
  // another digit.
  return {
      {"CR LF", "a.txt\r\n/x/b.zip\r\n", {"a.txt", "/x/b.zip"}},
      {"bare LF", "a.txt\n/x/b.zip\n", {"a.txt", "/x/b.zip"}},
      {"no final end", "a.txt\r\nb", {"a.txt", "b"}},
      {"empty lines", "\r\n\na\r\n\r\n\nb\n", {"a", "b"}},
      {"Ctrl-Z ends",
       "a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"Ctrl-Z in a line",
       "ab\x1a"
       "cd\r\n",
       {"ab"}},
      {"bytes kept", "a b\tc\r\n\x01\xe9\r\n", {"a b\tc", "\x01\xe9"}},
      {"a CR before CR LF is kept", "/a\r\r\n", {"/a\r"}},
      {"empty", "", {}},
  };
}

std::vector<LogLineCase> LogLineCases() {
  // The longest name read whole: 179 characters.
  const std::string longest = "/" + std::string(178, 'n');
  // The rate is ten times the cps: 1000000 bytes in 2 s give 500000 and 5000000. The R row's 1000
  // ns count as a full millisecond, hence 6000 cps, while zero time gives 0. In the last row the
  // size read back stops at 4294967295 and the cps at 429496729, whose tenfold still fits 32 bits.
  return {
      {'S', 1000000, 2000000000, 8192, "/opus/files/big.zip",
       "S 1000000 5000000 bps 500000 cps 0 errors 0 8192 /opus/files/big.zip "
       "-1\r\n",
       1000000, 5000000, std::uint16_t(500000 & 0xFFFF), "/opus/files/big.zip"},
      {'R', 6, 1000, 1024, "/up/a",
       "R 6 60000 bps 6000 cps 0 errors 0 1024 /up/a -1\r\n", 6, 60000, 6000,
       "/up/a"},
      {'E', 1234, 0, 8192, "files/x",
       "E 1234 0 bps 0 cps 0 errors 0 8192 files/x -1\r\n", 1234, 0, 0,
       "files/x"},
      {'L', 10, 0, 8192,
       "/a b\tc\rd\ne\x1a"
       "f\x01",
       "L 10 0 bps 0 cps 0 errors 0 8192 /a_b_c_d_e_f\x01 -1\r\n", 10, 0, 0,
       "/a_b_c_d_e_f\x01"},
      {'S', 100000000000ull, 1000000, 8192, longest,
       "S 100000000000 4294967290 bps 429496729 cps 0 errors 0 8192 " +
           longest + " -1\r\n",
       4294967295u, 4294967290u, std::uint16_t(429496729 & 0xFFFF), longest},
  };
}

}  // namespace test
