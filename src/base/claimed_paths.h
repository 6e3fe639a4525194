#pragma once
// Paths that a file operation in progress owns. An undo moves archived files back to
// their places and then puts their catalogue rows back itself; whatever else reacts to
// files appearing in the library (the file watcher) leaves these paths alone
// meanwhile, so that a returning file finds its own row and is never catalogued as a
// new one.
//
// Paths are compared exactly, as the catalogue spells them. Process-wide; safe for
// concurrent use.

#include <string>
#include <string_view>
#include <vector>

namespace sorvi {

// Claims the paths for as long as it lives. Two claims of one path both hold it.
class PathClaim {
 public:
  explicit PathClaim(std::vector<std::string> paths);
  ~PathClaim();
  PathClaim(const PathClaim&) = delete;
  PathClaim& operator=(const PathClaim&) = delete;

 private:
  const std::vector<std::string> paths_;
};

// Whether an operation in progress owns the path.
bool is_claimed_path(std::string_view path);

}  // namespace sorvi
