// files.h - the file services the text layer stands on.
//
// A thin layer over the operating system: each operation makes the system
// call, and on failure returns false with the reason in a SystemError. It
// never prints and never stops the program; the text layer decides that.
#pragma once

#include <cstddef>

/// The reasons a file operation can fail, in the program's own terms.
enum class FileFault {
  FileNotFound,
  PathNotFound,
  TooManyOpenFiles,
  AccessDenied,
  InvalidHandle,
  InvalidDrive,
  CurrentDirectory,
  DifferentDevice,
  DiskFull,
  Other,  ///< any other error; Number holds the system's error number
};

/// Why a system call failed.
struct SystemError {
  FileFault Fault;
  int Number;  ///< the system's own error number (0 for a short write)
};

/// Bytes of the longest path the system hands back, its NUL included.
inline constexpr std::size_t kPathCapacity = 4096;

/// An open file as the system knows it.
using FileHandle = int;

/// How OpenFile opens a file.
enum class OpenMode {
  ReadWrite,  ///< an existing file, for reading and writing
  ReadOnly,   ///< an existing file, for reading
  Create,     ///< created or emptied, for writing; a symlink in its
              ///< place is erased, never followed
  Append,     ///< an existing file, for reading and writing at its end:
              ///< each write lands whole at the end, even with other writers
};

/// Opens a file; a directory of that name is the failure AccessDenied.
bool OpenFile(const char* name, OpenMode mode, FileHandle& handle,
              SystemError& error);
bool CloseFile(FileHandle handle, SystemError& error);

/// Reads up to `size` bytes; `got` is 0 at the end of the file.
bool ReadFile(FileHandle handle, char* buffer, std::size_t size,
              std::size_t& got, SystemError& error);

/// Writes all `size` bytes with one system write; a write that stores
/// fewer is the failure DiskFull.
bool WriteFile(FileHandle handle, const char* data, std::size_t size,
               SystemError& error);

/// Deletes a file; a missing file is the failure FileNotFound.
bool RemoveFile(const char* name, SystemError& error);

/// Sets `found` when a regular file matches `pattern` (a shell glob). A
/// missing directory on the way is the failure PathNotFound.
bool FindFile(const char* pattern, bool& found, SystemError& error);

/// The current directory as the system names it ("/home/opus").
bool GetCurrentDirectory(char* buffer, std::size_t size, SystemError& error);

/// `path` with every symbolic link, "." and ".." resolved, as the system
/// names the directory or file it reaches; the failure FileNotFound (or
/// PathNotFound) when it reaches nothing, Other when it does not fit
/// `size` bytes with its NUL.
bool ResolvePath(const char* path, char* buffer, std::size_t size,
                 SystemError& error);

/// The standard output, for failure messages.
inline constexpr FileHandle kStandardOutput = 1;
/// The standard error.
inline constexpr FileHandle kStandardError = 2;
