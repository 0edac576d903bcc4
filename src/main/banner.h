// banner.h - the screen: blanked, then the program's four-line banner.
#pragma once

#include "variants/variant.h"

/// The banner's second line.
inline constexpr char kCreditLine[] =
    "Zapta8K team - drives vizave.com for OPUS";

/// The banner's third line.
inline constexpr char kVersionLine[] = "Version 2.5";

/// Blanks the terminal's screen (bright white on black, cursor top-left)
/// and writes the banner there. Without a terminal nothing is shown;
/// standard output and standard error never get any of it. A terminal that
/// cannot be opened or written is no failure: the run goes on. When the
/// terminal is the line of a port (the caller's screen, serial_line.h),
/// it is neither blanked nor written.
void ShowBanner(const Variant& variant);
