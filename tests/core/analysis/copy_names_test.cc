#include "core/analysis/copy_names.h"

#include <gtest/gtest.h>

namespace sorvi::analysis {
namespace {

TEST(CopyNames, TellAPathThatMarksACopy) {
  for (const char* marked :
       {"/p/IMG_1 (1).jpg", "/p/IMG_1(12).JPG", "/p/IMG_1 (3)", "/p/IMG_1 copy.jpg",
        "/p/Copy of IMG_1.jpg", "/p/IMG_1 - COPY 2.jpg", "/p/Kopie von IMG_1.jpg",
        "/Backup/2016/IMG_1.jpg", "/p/Backups/IMG_1.jpg", "/p/phone-backup/IMG_1.jpg",
        "/p/copies/IMG_1.jpg"}) {
    EXPECT_TRUE(path_marks_copy(marked)) << marked;
  }
  for (const char* plain :
       {"/p/IMG_1.jpg", "/p/Copyright/IMG_1.jpg", "/p/Kopierer/IMG_1.jpg",
        "/p/Holiday (2019).jpg", "/p/IMG_1 (1234).jpg", "/p/IMG_1 ().jpg", "/p (1)/IMG_1.jpg",
        "/p/backupfolder/IMG_1.jpg", "/p/IMG_(1)_end.jpg"}) {
    EXPECT_FALSE(path_marks_copy(plain)) << plain;
  }
}

}  // namespace
}  // namespace sorvi::analysis
