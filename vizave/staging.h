// staging.h - the private directory uploads land in before they are kept.
//
// rz writes only into a fresh mode-0700 directory inside the upload
// directory. A finished file is moved out under a clean, unique name and
// never over an existing file; whatever is left is removed with the
// directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos_names.h"

namespace vizave {

struct StagedFile {
  std::string Name;  ///< the name rz gave it inside the staging directory
  std::uint64_t Bytes = 0;
};

/// Creates <uploadDir>/.vizave-XXXXXX; false with `error` on failure.
bool MakeStaging(const std::string& uploadDir, std::string& staging,
                 std::string& error);

/// The regular files directly inside the staging directory.
std::vector<StagedFile> ListStaged(const std::string& staging);

/// Moves staging/name into uploadDir as `clean`, or clean.1, clean.2 ...
/// when taken; never replaces a file. Drops set-id and execute bits. Sets
/// `stored` to the path it now has.
bool StoreUpload(const std::string& staging, const std::string& name,
                 const std::string& uploadDir, const std::string& clean,
                 std::string& stored, std::string& error);

/// Moves staging/name into uploadDir under the DOS name `dos`, made
/// unique the way DOS sees the directory: no name in it may equal the
/// new one with letters compared upper-cased, so "OLDFILE.ZIP" is taken
/// when "oldfile.zip" is there, and then "OLDFIL~1.ZIP", "OLDFIL~2.ZIP" ...
/// are tried. Never replaces a file. Sets `stored` to the path it now has.
bool StoreDosUpload(const std::string& staging, const std::string& name,
                    const std::string& uploadDir, const DosName& dos,
                    std::string& stored, std::string& error);

/// Removes the staging directory and all it holds, without following links.
void RemoveStaging(const std::string& staging);

}  // namespace vizave
