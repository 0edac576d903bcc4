// staging.h - the private directory uploads land in before they are kept.
//
// An upload is written only into a fresh mode-0700 directory inside the
// upload directory. A finished file is moved out under a clean, unique
// name and never over an existing file; whatever is left is removed with
// the directory.
//
// Others may write the upload directory and swap the staging directory's
// name for a symlink or another directory at any moment, so after it is
// made nothing goes through its name: every step works on descriptors of
// the two directories (a file is made in it by openat on its descriptor).
// An engine holds a lock on its staging directory for as long as it
// lives; one left by an engine that was killed carries no lock and is
// swept by the next receive there, but only when it is proved to be an
// engine's: of the engine's user, mode 0700 and holding the mark the
// engine made in it. Nothing else of that name is ever emptied, chmodded
// or waited on.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

#include "store/dos_names.h"

namespace vizave {

struct Staging {
  int UploadFd = -1;  ///< the upload directory
  int Fd = -1;        ///< the staging directory, locked
  std::string Name;   ///< its name in the upload directory
};

/// Sweeps staging directories left by engines that are gone, then makes
/// <uploadDir>/.vizave-XXXXXX with mode 0700, opens it, locks it without
/// waiting and marks it. When what the new name leads to by then cannot
/// be proved to be the directory made (a link, another's, not new, not
/// empty, locked), that name is given up untouched and another is made.
/// False with `error` on failure, naming the real error; a directory made
/// and then not taken is removed.
bool MakeStaging(const std::string& uploadDir, Staging& staging,
                 std::string& error);

/// For tests: called in MakeStaging between making the directory `name`
/// in the upload directory open as `uploadFd` and opening it, where
/// another user could swap it; null puts the plain run back.
void SetStagingMadeHookForTesting(void (*hook)(int uploadFd, const char* name));

/// A random name's suffix: a dot and nine digits.
constexpr std::size_t kRandomSuffixBytes = 10;

/// The names of the upload directory as DOS sees them (upper-cased), read
/// once a session and added to as files land.
struct DosNamesTaken {
  bool Read = false;
  std::unordered_set<std::string> Names;
};

/// Moves the staged file `name` into the upload directory (uploadDir) as
/// `clean`, else clean.1, clean.2 ... clean.999, else clean.N with N a
/// random number of nine digits, drawn again while taken; never replaces
/// a file.
/// Drops set-id and execute bits. Sets `stored` to the path it now has,
/// and notes the upload (stored_uploads.h) so that it can be withdrawn.
bool StoreUpload(const Staging& staging, const std::string& name,
                 const std::string& uploadDir, const std::string& clean,
                 std::string& stored, std::string& error);

/// Moves the staged file `name` into the upload directory (uploadDir)
/// under the DOS name `dos`, made unique the way DOS sees the directory:
/// no name in it may equal the new one with letters compared upper-cased,
/// so "OLDFILE.ZIP" is taken when "oldfile.zip" is there, and then
/// "OLDFIL~1.ZIP", "OLDFIL~2.ZIP" ... "OLDF~999.ZIP" are tried, then
/// random forms ("O~K3F9A0.ZIP", RandomDosNameText). Never replaces a
/// file. The directory is read into `taken` once, not per file. Sets
/// `stored` to the path it now has, and notes the upload.
bool StoreDosUpload(const Staging& staging, const std::string& name,
                    const std::string& uploadDir, const DosName& dos,
                    DosNamesTaken& taken, std::string& stored,
                    std::string& error);

/// Removes the staging directory and all it holds, without following
/// links, and closes both descriptors.
void RemoveStaging(Staging& staging);

}  // namespace vizave
