#include "core/db_engine/folder_groups.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/db/catalog_fixture.h"

namespace sorvi::db {
namespace {

TEST(FolderGroups, LabelsByLibraryFolderAndFirstSegmentBelowIt) {
  const struct {
    const char* path;
    std::vector<std::string> roots;
    const char* label;
  } cases[] = {
      {"/mnt/Photos/2020/a.jpg", {"/mnt/Photos"}, "Photos / 2020"},
      {"/mnt/Photos/b.jpg", {"/mnt/Photos"}, "Photos / b.jpg"},  // a file directly inside
      // Letter case counts, and a backslash is part of a name, as on the file system:
      // another spelling of the library folder is outside it.
      {"/mnt/PHOTOS/2020/a.jpg", {"/mnt/Photos/"}, "2020"},
      {"/mnt/Photos/Back\\up/a.jpg", {"/mnt/Photos"}, "Photos / Back\\up"},
      {"/home/ann/Pictures/2023/06/x.jpg", {"/home/ann/Pictures/"}, "Pictures / 2023"},
      {"/home/ann/Pictures//2023/x.jpg", {"/home/ann/Pictures"}, "Pictures / 2023"},
      // The first library folder that holds the file wins.
      {"/lib/sub/x/y.jpg", {"/lib", "/lib/sub"}, "lib / sub"},
      {"/lib/sub/x/y.jpg", {"/lib/sub", "/lib"}, "sub / x"},
      // Outside every library folder: the folder the file lies in.
      {"/media/a/b/c.jpg", {"/mnt/Photos"}, "b"},
      {"/photos2/a.jpg", {"/photos"}, "photos2"},  // a longer name is another folder
      {"c.jpg", {"/mnt/Photos"}, "Library"},
      {"/c.jpg", {}, "Library"},
      // A root that is nothing but slashes, or blank, is no library folder.
      {"/x/y/z.jpg", {"/", ""}, "y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folder_group_label(c.path, folder_prefixes(c.roots)), c.label);
    // The part a folder's query looks for first is in every path of the group.
    if (const std::optional<std::string> part = folder_label_part(c.label)) {
      EXPECT_NE(std::string_view(c.path).find(*part), std::string_view::npos) << *part;
    } else {
      EXPECT_EQ(std::string_view(c.label), "Library");
    }
  }
}

class FolderGroupFunction : public testing::CatalogTest {};

TEST_F(FolderGroupFunction, EveryConnectionKnowsTheRule) {
  const std::string roots = folder_roots_json(std::vector<std::string>{"/mnt/Photos"});
  EXPECT_EQ(scalar(fmt::format("SELECT sorvi_folder_group('/mnt/Photos/2020/a.jpg', '{}')", roots)),
            "Photos / 2020");
  EXPECT_EQ(scalar(fmt::format("SELECT sorvi_folder_group(NULL, '{}')", roots)), "NULL");
  EXPECT_EQ(scalar("SELECT sorvi_folder_group('/a/b.jpg', '[\"/a\", 5]')"),
            "error: sorvi_folder_group: roots must be a JSON array of texts");
  EXPECT_EQ(scalar("SELECT sorvi_folder_group('/a/b.jpg', 'not json')"),
            "error: sorvi_folder_group: roots must be a JSON array of texts");
}

}  // namespace
}  // namespace sorvi::db
