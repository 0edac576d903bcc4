// text_file.cc - the text-file operations over the platform's file services.
#include "text/text_file.h"

#include <climits>
#include <cstring>

#include "text/failure.h"

namespace {

bool EndFlag = false;

// A FixedString as a NUL-terminated name for the system.
struct SystemName {
  char Chars[kFixedCapacity + 1];
};

SystemName NameOf(const FixedString& name) {
  SystemName out{};
  const std::string_view text = View(name);
  std::memcpy(out.Chars, text.data(), text.size());
  return out;
}

// One character; `physicalEnd` tells a real Ctrl-Z byte from the end of
// the file.
char ReadByte(TextFile& file, bool& physicalEnd) {
  physicalEnd = false;
  if (file.Start == file.End) {
    std::size_t got = 0;
    SystemError error;
    if (!ReadFile(file.Handle, file.Buffer, sizeof file.Buffer, got, error)) {
      FailOnError("Read", error);
    }
    file.Start = 0;
    file.End = got;
  }
  char c = kEndOfFileChar;
  if (file.Start == file.End) {
    physicalEnd = true;
  } else {
    c = file.Buffer[file.Start++];
  }
  EndFlag = (c == kEndOfFileChar);
  file.LastChar = c;
  file.PhysicalEnd = physicalEnd;
  return c;
}

// Puts back the character read last; only ever after a real byte. The
// line it ended is then no longer ended.
void Unread(TextFile& file) {
  --file.Start;
  file.LastChar = 0;
  file.PhysicalEnd = false;
}

// Reads an item into `chars`, of `capacity` bytes; a shorter item ends
// with a NUL. With `inLine`, an LF is the end of the line: it is neither
// skipped nor consumed.
void ReadItemInto(TextFile& file, char* chars, int capacity, bool inLine) {
  bool physicalEnd = false;
  char c;
  file.ItemLength = 0;
  do {
    c = ReadByte(file, physicalEnd);
    if (physicalEnd) {
      chars[0] = '\0';
      return;
    }
    if (inLine && c == '\n') {
      Unread(file);
      chars[0] = '\0';
      return;
    }
  } while (EndsItem(c));
  int n = 0;
  for (;;) {
    chars[n++] = c;
    file.ItemLength = n;
    if (n == capacity) return;
    c = ReadByte(file, physicalEnd);
    if (physicalEnd || EndsItem(c)) {
      if (inLine && c == '\n') Unread(file);
      break;
    }
  }
  chars[n] = '\0';
}

void OpenWithFallback(TextFile& file, const FixedString& name, OpenMode mode,
                      bool fallBack = true) {
  const SystemName system = NameOf(name);
  SystemError error;
  FileHandle handle;
  bool opened = OpenFile(system.Chars, mode, handle, error);
  if (!opened && fallBack && error.Fault == FileFault::AccessDenied) {
    opened = OpenFile(system.Chars, OpenMode::ReadOnly, handle, error);
  }
  if (!opened) FailOnError("Open", error, View(name));
  file.Handle = handle;
  file.Start = file.End = 0;
  file.LastChar = 0;
  file.PhysicalEnd = false;
}

}  // namespace

void Open(TextFile& file, const FixedString& name) {
  OpenWithFallback(file, name, OpenMode::ReadWrite);
}

void Create(TextFile& file, const FixedString& name) {
  const SystemName system = NameOf(name);
  SystemError error;
  if (!OpenFile(system.Chars, OpenMode::Create, file.Handle, error)) {
    FailOnError("Create", error, View(name));
  }
  file.Start = file.End = 0;
  file.LastChar = 0;
  file.PhysicalEnd = false;
}

void AppendOpen(TextFile& file, const FixedString& name) {
  OpenWithFallback(file, name, OpenMode::Append);
}

void AppendOpenWritable(TextFile& file, const FixedString& name) {
  OpenWithFallback(file, name, OpenMode::Append, false);
}

void Close(TextFile& file) {
  SystemError error;
  if (!CloseFile(file.Handle, error)) FailOnError("Close", error);
  file.Handle = -1;
}

bool Exists(const FixedString& name) {
  const SystemName system = NameOf(name);
  bool found = false;
  SystemError error;
  if (!FindFile(system.Chars, found, error)) {
    FailOnError("ReadFirstEntry", error, View(name));
  }
  return found;
}

void Erase(const FixedString& name) {
  const SystemName system = NameOf(name);
  SystemError error;
  if (!RemoveFile(system.Chars, error) &&
      error.Fault != FileFault::FileNotFound) {
    FailOnError("Erase", error, View(name));
  }
}

char ReadChar(TextFile& file) {
  bool physicalEnd;
  return ReadByte(file, physicalEnd);
}

void ReadItem(TextFile& file, FixedString& s) {
  ReadItemInto(file, s.Chars, kFixedCapacity, false);
}

void ReadItemInLine(TextFile& file, FixedString& s) {
  ReadItemInto(file, s.Chars, kFixedCapacity, true);
}

bool ItemIsCut(const TextFile& file, const FixedString& s) {
  return IsFull(s) || Length(s) != file.ItemLength;
}

// The flag is tested before a character is read: an item that a Ctrl-Z
// ended has set it, and a read would clear it again.
void SkipLine(TextFile& file) {
  while (!EndFlag && ReadChar(file) != '\n') {
  }
}

void SkipRestOfItem(TextFile& file) {
  if (file.PhysicalEnd || EndsItem(file.LastChar)) return;
  bool physicalEnd = false;
  for (;;) {
    const char c = ReadByte(file, physicalEnd);
    if (physicalEnd) return;
    if (EndsItem(c)) {
      if (c == '\n') Unread(file);
      return;
    }
  }
}

void SkipRestOfLine(TextFile& file) {
  if (file.LastChar != '\n') SkipLine(file);
}

void SkipRestOfLineWhole(TextFile& file) {
  if (file.LastChar == '\n' || file.PhysicalEnd) return;
  bool physicalEnd = false;
  while (ReadByte(file, physicalEnd) != '\n' && !physicalEnd) {
  }
}

bool AtPhysicalEnd(const TextFile& file) { return file.PhysicalEnd; }

void WriteText(TextFile& file, std::string_view text) {
  if (text.empty()) return;
  SystemError error;
  if (!WriteFile(file.Handle, text.data(), text.size(), error)) {
    FailOnError("Write", error);
  }
}

void WriteString(TextFile& file, const FixedString& s) {
  WriteText(file, View(s));
}

void WriteLine(TextFile& file) { WriteText(file, "\r\n"); }

FixedString CurrentDirectory() {
  char path[kPathCapacity];
  SystemError error;
  if (!GetCurrentDirectory(path, sizeof path, error)) {
    FailOnError("GetDir", error);
  }
  std::string_view text(path);
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return MakeFixed(text);
}

bool AtEnd() { return EndFlag; }

void ClearEnd() { EndFlag = false; }
