// names.cc - cleans upload names, joins paths.
//
// The cleaning works on bytes, so a multi-byte character becomes several
// '_'. Nothing here looks at the disk; uniqueness is staging.cc's job.
#include "store/names.h"

#include "engine_limits.h"

namespace vizave {
namespace {

// Makes stored upload names out of sent ones and handles the path text around them.
// CleanUploadName replaces bytes one for one, strips leading dots and then cuts; FitUploadName
// shortens such a name further to the room its caller has.
bool IsControlOrBlank(unsigned char c) { return c <= 0x20 || c == 0x7F; }

}  // namespace

std::string CleanUploadName(const std::string& sent) {
  std::string clean;
  for (unsigned char c : sent) {
    bool bad = IsControlOrBlank(c) || c > 0x7F || c == '/' || c == '\\';
    clean.push_back(bad ? '_' : static_cast<char>(c));
  }
  // Separators are already '_' here, so "../x" has become ".._x" and ends as "_x"; a name of dots
  // alone ends up empty.
  std::size_t dots = clean.find_first_not_of('.');
  clean.erase(0, dots == std::string::npos ? clean.size() : dots);
  if (clean.size() > kUploadNameMaxBytes) clean.resize(kUploadNameMaxBytes);
  if (clean.empty()) clean = "upload";
  return clean;
}

std::string FitUploadName(const std::string& clean, std::size_t room) {
  if (room == 0) room = 1;
  if (clean.size() <= room) return clean;
  const std::size_t dot = clean.rfind('.');
  // The length includes the dot: "report.zip" in 8 bytes keeps ".zip" and becomes "repo.zip". In 4
  // bytes no base would remain, so the name is simply cut to "repo".
  const std::size_t extension =
      (dot != std::string::npos && dot > 0 && clean.size() - dot <= 16)
          ? clean.size() - dot
          : 0;
  if (extension >= room) return clean.substr(0, room);
  return clean.substr(0, room - extension) +
         clean.substr(clean.size() - extension);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  // An empty name gives the directory with a final slash, which StoreUpload uses to measure its
  // length.
  return dir + "/" + name;
}

std::string MakeAbsolute(const std::string& cwd, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return JoinPath(cwd, path);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace vizave
