// variant.h - the constants that tell the two deliverables apart.
//
// The core is built once; both sets of constants are data that every
// program links, and each deliverable's entry (src/main/entry_*.cc) hands
// its own to the run. Nothing else differs between them.
#pragma once

#include "common/engine_command.h"

/// The constants of a deliverable (the banner title, the work file prefix,
/// the engine's protocol, and the program's own name).
struct Variant {
  const char* BannerTitle;       ///< first line of the banner
  const char* ProtocolName;      ///< six-character prefix of the work files
  EngineProtocol Protocol;       ///< its transfer words (engine_command.h)
  const char* ProgramName = "";  ///< as installed, for --help, --version
};

/// The constants of zapta8k-g (ZMODEM with 8 KiB blocks).
extern const Variant kVariantG;

/// The constants of zapta8k (YMODEM batch with 1 KiB blocks).
extern const Variant kVariantPlain;
