// variant.h - the constants that tell the two deliverables apart.
//
// The core is built once; each deliverable links one small file that
// defines ThisVariant. Nothing else differs between them.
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

/// The variant this program was linked with.
extern const Variant ThisVariant;
