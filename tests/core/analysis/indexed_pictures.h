#pragma once
// Test helper: pictures made with ImageMagick and read as the library scan reads them,
// so that their records carry real thumbnails and difference hashes.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/scan/base_media_item.h"
#include "core/scan/media_reading.h"
#include "records/media_item.h"
#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::analysis::testing {

class IndexedPictures {
 public:
  // Runs `convert ARGS <folder>/NAME`; the file's record as indexing fills it.
  MediaItem make(const std::string& name, std::vector<std::string> args) const {
    sorvi::testing::make_picture(path(name), std::move(args));
    return read(name);
  }

  // The record of a file already in the folder, read afresh.
  MediaItem read(const std::string& name) const {
    Result<MediaItem> base = scan::base_media_item_for_path(path(name));
    if (!base) throw std::runtime_error(base.error().full_text());
    return scan::read_media_content(std::move(*base), thumbs()).item;
  }

  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  std::filesystem::path thumbs() const { return dir_ / "thumbs"; }

 private:
  sorvi::testing::ScratchDir dir_;
};

}  // namespace sorvi::analysis::testing
