/*
 * Checks that a path's text alone, with no file behind it, tells whether a picture is marked as a
 * copy or an edit.
 */
#include "core/analysis/copy_names.h"

#include <gtest/gtest.h>

namespace sorvi::analysis {
namespace {

TEST(CopyNames, TellAPathThatMarksACopyOrAnEdit) {
  // A mark may stand in the file name or be a word of a folder name; a bracketed number counts
  // with one or two digits at the end of the stem.
  for (const char* marked :
       {"/p/IMG_1 (1).jpg", "/p/IMG_1(12).JPG", "/p/IMG_1 (3)", "/p/IMG_1 copy.jpg",
        "/p/Copy of IMG_1.jpg", "/p/IMG_1 - COPY 2.jpg", "/p/Kopie von IMG_1.jpg",
        "/Backup/2016/IMG_1.jpg", "/p/Backups/IMG_1.jpg", "/p/phone-backup/IMG_1.jpg",
        "/p/copies/IMG_1.jpg", "/p/IMG_1-edited.jpg", "/p/Edits/IMG_1.jpg",
        "/p/Exports/IMG_1.jpg", "/p/IMG_1 bearbeitet.jpg", "/p/IMG_E1234.JPG",
        "/p/IMG_E0001"}) {
    EXPECT_TRUE(path_marks_copy(marked)) << marked;
  }
  // Near misses: longer words that merely begin like a mark, four digits or none in the brackets,
  // brackets in a folder name or mid-name, and IMG_E not followed by digits alone.
  for (const char* plain :
       {"/p/IMG_1.jpg", "/p/Copyright/IMG_1.jpg", "/p/Kopierer/IMG_1.jpg",
        "/p/Holiday (2019).jpg", "/p/IMG_1 (1234).jpg", "/p/IMG_1 ().jpg", "/p (1)/IMG_1.jpg",
        "/p/backupfolder/IMG_1.jpg", "/p/IMG_(1)_end.jpg", "/p/Video editor/IMG_1.jpg",
        "/p/IMG_E.jpg", "/p/IMG_Evening.jpg", "/p/IMG_E12x.jpg", "/IMG_E1/IMG_1.jpg"}) {
    EXPECT_FALSE(path_marks_copy(plain)) << plain;
  }
}

}  // namespace
}  // namespace sorvi::analysis
