// banner.cc - blanking the screen and printing the banner on the console.
//
// The banner is for the screen only: a console that cannot be opened or
// refuses a write (a background job's terminal with tostop gives EIO) is
// passed over, and the run goes on. The failure path is never taken here.
// When the console is the caller's line, nothing is shown at all.
#include "main/banner.h"

#include <string_view>

#include "platform/console.h"
#include "serial/serial_line.h"

namespace {

void Show(FileHandle console, std::string_view text) {
  SystemError ignored;
  WriteFile(console, text.data(), text.size(), ignored);
}

}  // namespace

void ShowBanner(const Variant& variant) {
  // The caller's screen is no place for it.
  if (SomeLineIsConsole()) return;
  FileHandle console;
  if (!OpenConsole(console)) return;
  Show(console, kClearScreenSequence);
  for (const char* line : {variant.BannerTitle, kCreditLine, kVersionLine}) {
    Show(console, line);
    Show(console, "\r\n");
  }
  Show(console, "\r\n");
  SystemError ignored;
  CloseFile(console, ignored);
}
