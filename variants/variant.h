// variant.h - the constants that tell the two deliverables apart.
//
// The core is built once; both sets of constants are data that every
// program links, and each deliverable's entry (src/main/entry_*.cc) hands
// its own to the run. Nothing else differs between them.
#pragma once

/// The constants of a deliverable (the banner title, the work file prefix,
/// the engine's send and receive words, and the program's own name).
struct Variant {
  const char* BannerTitle;   ///< first line of the banner
  const char* ProtocolName;  ///< six-character prefix of the work files
  const char* SendWord;      ///< engine tail piece in front of the send list
  const char* ReceiveWord;   ///< engine tail piece in front of the upload dir
  const char* ProgramName = "";  ///< as installed, for --help, --version
};

/// The constants of zapta8k-g (ZMODEM with 8 KiB blocks).
extern const Variant kVariantG;

/// The constants of zapta8k (YMODEM batch with 1 KiB blocks).
extern const Variant kVariantPlain;
