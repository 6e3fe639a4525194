/*
 * Lower-cases the text once, then searches it for each editor name until one is found.
 */
#include "core/analysis/edit_software.h"

#include <array>

#include "base/text.h"

namespace sorvi::analysis {
namespace {

// Names as editors write them, lower-cased. Kept to names no camera firmware contains.
constexpr std::array<std::string_view, 31> kEditors = {
    "photoshop",   "lightroom",     "adobe",     "gimp",        "snapseed",  "vsco",
    "picsart",     "instagram",     "facetune",  "afterlight",  "darktable", "rawtherapee",
    "capture one", "affinity",      "pixelmator", "luminar",    "paint.net", "paintshop",
    "acdsee",      "photoscape",    "fotor",     "polarr",      "picasa",    "digikam",
    "shotwell",    "imagemagick",   "graphicsmagick", "xnview", "irfanview", "faststone",
    "photo editor"};

}  // namespace

bool software_marks_edit(std::string_view software) {
  // The search is exact, so names in kEditors must be lower-case to match.
  const std::string lowered = to_lower(software);
  for (std::string_view editor : kEditors) {
    // "GIMP 2.10" becomes "gimp 2.10" and matches "gimp"; an empty entry would match every text,
    // so the array's size must equal its count of names.
    if (lowered.find(editor) != std::string::npos) return true;
  }
  return false;
}

}  // namespace sorvi::analysis
