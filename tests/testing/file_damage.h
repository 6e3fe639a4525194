#pragma once
// The ways a file the catalogue made (a thumbnail above all) is found damaged: deleted,
// emptied, overwritten with other bytes, cut short, or replaced by a FIFO or by a link
// to /dev/zero, which a reader that does not refuse them waits on for ever.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "testing/scratch_dir.h"

namespace sorvi::testing {

struct FileDamage {
  const char* name;
  // Puts the damage at `at`, where nothing is; `whole` is what the file held.
  std::function<void(const std::filesystem::path& at, const std::string& whole)> make;
};

inline std::span<const FileDamage> file_damages() {
  using Path = std::filesystem::path;
  static const FileDamage damages[] = {
      {"deleted", [](const Path&, const std::string&) {}},
      {"empty", [](const Path& at, const std::string&) { write_file(at, ""); }},
      {"garbage",
       [](const Path& at, const std::string&) { write_file(at, std::string(3000, 'Z')); }},
      {"cut short",
       [](const Path& at, const std::string& whole) {
         write_file(at, whole.substr(0, whole.size() / 2));
       }},
      {"FIFO", [](const Path& at, const std::string&) { ::mkfifo(at.c_str(), 0600); }},
      {"link to /dev/zero",
       [](const Path& at, const std::string&) {
         std::filesystem::create_symlink("/dev/zero", at);
       }},
  };
  return damages;
}

// Puts `damage`, made from the whole content `whole`, in place of whatever is at `path`
// (an earlier damage included: it is removed, never opened).
inline void damage_file(const std::filesystem::path& path, const std::string& whole,
                        const FileDamage& damage) {
  std::filesystem::remove(path);
  damage.make(path, whole);
}

}  // namespace sorvi::testing
