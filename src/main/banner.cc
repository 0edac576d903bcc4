// banner.cc - blanking the screen and printing the banner on the console.
#include "main/banner.h"

#include "platform/console.h"
#include "text/text_file.h"

void ShowBanner(const Variant& variant) {
  TextFile console;
  if (!OpenConsole(console.Handle)) return;
  WriteText(console, kClearScreenSequence);
  for (const char* line : {variant.BannerTitle, kCreditLine, kVersionLine}) {
    WriteString(console, MakeFixed(line));
    WriteLine(console);
  }
  WriteLine(console);
  Close(console);
}
