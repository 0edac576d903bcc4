// text_file.h - text files read item by item and written string by string.
//
// Every operation checks its system call; a failure it does not tolerate
// goes the program's one failure path (failure.h) with its operation word.
// Writes are never buffered: each write operation is one system write, so
// whatever was written is stored when the program stops on a failure.
// Reads are buffered here, invisibly: every character comes out as if read
// one by one. One end-of-file flag serves all files: every character read
// sets it to whether that character was Ctrl-Z (0x1A), which is also what
// a read at the physical end of a file gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/dos_text.h"
#include "platform/files.h"
#include "text/fixed_string.h"
#include "text/limits.h"

/// Ctrl-Z: the end-of-file character, and what a read past the end gives.
inline constexpr char kEndOfFileChar = kEndOfText;

/// An open file, with the bytes read ahead from it.
struct TextFile {
  FileHandle Handle = -1;
  char Buffer[kReadBufferSize];
  std::size_t Start = 0;     ///< next unread byte in Buffer
  std::size_t End = 0;       ///< one past the last byte read ahead
  char LastChar = 0;         ///< the character read last
  bool PhysicalEnd = false;  ///< the read last met the end of the file
  int ItemLength = 0;        ///< bytes of the item read last, NULs included
};

/// Opens an existing file at its start, for reading and writing, or for
/// reading alone when writing is refused. Word "Open".
void Open(TextFile& file, const FixedString& name);

/// Creates a file, or empties an existing one, for writing. Word "Create".
void Create(TextFile& file, const FixedString& name);

/// Opens an existing file like Open, for appending: each write lands whole
/// at the end of the file. A missing file is not created: "Open : file not
/// found (<name>)".
void AppendOpen(TextFile& file, const FixedString& name);

/// Opens an existing file for appending like AppendOpen, but with no
/// fall-back to reading alone: a file that may not be written fails here,
/// "Open : access denied (<name>)".
void AppendOpenWritable(TextFile& file, const FixedString& name);

/// Closes the file. Word "Close".
void Close(TextFile& file);

/// True when a regular file matches `name` (wildcards as in a shell glob).
/// A missing directory on the way: "ReadFirstEntry : path not found".
bool Exists(const FixedString& name);

/// Deletes the file; a file that does not exist is no failure. Word
/// "Erase".
void Erase(const FixedString& name);

/// Reads one byte, unchanged; Ctrl-Z at the end of the file. Sets the
/// end-of-file flag to (character == Ctrl-Z). Word "Read".
char ReadChar(TextFile& file);

/// Reads one item: skips separators (TAB, LF, CR, Ctrl-Z, blank; only the
/// physical end stops the skipping), then collects characters up to a
/// separator, which is consumed. A Ctrl-Z or the end of the file ends the
/// item and sets the end-of-file flag. An item that fills `s` stops there;
/// its rest is the next item. At the end of the file: an empty item.
void ReadItem(TextFile& file, FixedString& s);

/// Like ReadItem, but the item never comes from a later line: an LF is not
/// skipped and, ending an item, is left unread, so the item is empty when
/// the line has no more. The reader of one-record-per-line files uses it.
void ReadItemInLine(TextFile& file, FixedString& s);

/// True when the item just read into `s` from `file` is not held whole:
/// it filled `s` (a longer item goes on in the next one), or it held a NUL
/// byte, which ends `s` early. A name so cut is another file's name.
bool ItemIsCut(const TextFile& file, const FixedString& s);

/// Reads characters until an LF has been read or the end-of-file flag is
/// set; reads nothing when the flag is set already (the item read last
/// was ended by a Ctrl-Z or the end of the file).
void SkipLine(TextFile& file);

/// Skips what is left of an item that filled its string (see ItemIsCut),
/// up to the byte that ends it; an LF that ends it is left unread, as
/// ReadItemInLine leaves it. Nothing when the item was ended already.
void SkipRestOfItem(TextFile& file);

/// Skips what is left of the current line: nothing when the character read
/// last was the LF that ended it (a file with bare LF line ends), else
/// SkipLine.
void SkipRestOfLine(TextFile& file);

/// Like SkipRestOfLine, but a Ctrl-Z byte does not stop the skip: it reads
/// up to and including the LF, or to the end of the file. The reader of
/// one-record-per-line files uses it, so a Ctrl-Z inside a line never
/// starts a record of its own.
void SkipRestOfLineWhole(TextFile& file);

/// True when the character read last was the end of the file itself, not
/// a Ctrl-Z byte inside it.
bool AtPhysicalEnd(const TextFile& file);

/// Writes the characters of `s`; an empty string writes nothing. One system
/// write. Word "Write".
void WriteString(TextFile& file, const FixedString& s);

/// Writes `text` with one system write; empty text writes nothing.
void WriteText(TextFile& file, std::string_view text);

/// Writes CR LF.
void WriteLine(TextFile& file);

/// The current directory without leading or trailing "/" ("home/opus");
/// empty at the root. Word "GetDir".
FixedString CurrentDirectory();

/// The end-of-file flag.
bool AtEnd();

/// Clears the end-of-file flag.
void ClearEnd();
