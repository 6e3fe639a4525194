/*
 * Checks which files list_media_files returns for given root folders, and in what order. The
 * fixture's constructor builds a fresh tree of real files and links for each test, which may add
 * to it before walking it. Checks of content sort the result or count it, while checks of order
 * use it as returned. The last test also passes a DataFolder, whose files must stay out of the
 * list.
 */
#include "core/scan/library_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/scan/scan_fixtures.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::write_file;

// A directory yields its entries in no specified order, so comparing contents alone needs a sort.
std::vector<std::string> sorted_texts(const std::vector<fs::path>& paths) {
  std::vector<std::string> texts;
  for (const fs::path& p : paths) texts.push_back(p.string());
  std::sort(texts.begin(), texts.end());
  return texts;
}

class LibraryWalkerTest : public ::testing::Test {
 protected:
  // Five of these seven files have media extensions; notes.txt and noext must be passed over.
  LibraryWalkerTest() {
    for (const char* name : {"a.JPG", "b.jpeg", "deep/er/c.MoV", "deep/d.m2ts", "notes.txt",
                             "noext", "deep/.hidden.png"}) {
      write_file(root_ / name, "x");
    }
    fs::create_directories(root_ / "empty");
    fs::create_symlink(root_ / "a.JPG", root_ / "link.jpg");
    fs::create_directory_symlink(root_ / "deep", root_ / "linked_folder");
    // A walk that followed this link would return to the root and list a.JPG again as
    // deep/loop/a.JPG.
    fs::create_directory_symlink(root_.path(), root_ / "deep" / "loop");
  }

  std::string at(const char* name) const { return (root_ / name).string(); }

  ScratchDir root_;
  ScratchDir elsewhere_;
};

TEST_F(LibraryWalkerTest, ListsRegularMediaFilesAndFollowsNoLinkInside) {
  const std::vector<std::string> roots = {root_.path().string()};
  EXPECT_EQ(sorted_texts(list_media_files(roots)),
            (std::vector<std::string>{at("a.JPG"), at("b.jpeg"), at("deep/.hidden.png"),
                                      at("deep/d.m2ts"), at("deep/er/c.MoV")}));
}

TEST_F(LibraryWalkerTest, WalksDepthFirstInListingOrder) {
  // Every folder's files come right after the folder is entered and before its next
  // sibling: a folder's entries form one unbroken run of the list.
  const std::vector<std::string> roots = {root_.path().string()};
  const std::vector<fs::path> files = list_media_files(roots);
  std::vector<std::string> folders;
  // A folder is added when the parent changes between files, so one that is left and entered again
  // counts twice: root, deep, deep/er gives 3 against 3 unique, but a return to deep would give 4
  // against 3.
  for (const fs::path& f : files) {
    const std::string folder = f.parent_path().string();
    if (folders.empty() || folders.back() != folder) folders.push_back(folder);
  }
  std::vector<std::string> unique = folders;
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  EXPECT_EQ(folders.size(), unique.size());
}

TEST_F(LibraryWalkerTest, RootsInTheirOrderWithRepeatsAndLinksToFolders) {
  write_file(elsewhere_ / "e.gif", "x");
  fs::create_directory_symlink(elsewhere_.path(), root_ / "deep" / "er" / "link_root");
  const std::string link_root = (root_ / "deep" / "er" / "link_root").string();
  // The missing folder, the plain file and the empty text yield nothing. Neither does the path
  // with a NUL inside, which a call taking a C string would cut back to link_root and list once
  // more.
  const std::vector<std::string> roots = {link_root,
                                         (root_ / "missing").string(),
                                         at("a.JPG"),
                                         "",
                                         link_root + '\0' + "/evil",
                                         link_root + "/",
                                         at("deep/er")};
  const std::vector<fs::path> files = list_media_files(roots);
  std::vector<std::string> texts;
  for (const fs::path& f : files) texts.push_back(f.string());
  // Left unsorted because root order is under test. The repeated root is listed again, without a
  // doubled slash, but walking deep/er does not enter the link found inside it.
  EXPECT_EQ(texts, (std::vector<std::string>{link_root + "/e.gif", link_root + "/e.gif",
                                             at("deep/er/c.MoV")}));
}

// With the home folder as a library folder, the application's own thumbnails were
// catalogued, and their thumbnails after them.
TEST_F(LibraryWalkerTest, TheDataFolderIsLeftOutHoweverItIsReached) {
  const fs::path data = root_ / "deep" / "data";
  write_file(data / "thumbs" / "t_512_o3.jpg", "x");
  write_file(data / "Sorvi_Archive" / "old.jpg", "x");
  fs::create_directory_symlink(root_.path(), elsewhere_ / "home");
  const DataFolder data_folder(data);
  const std::vector<std::string> expected = {at("a.JPG"), at("b.jpeg"), at("deep/.hidden.png"),
                                             at("deep/d.m2ts"), at("deep/er/c.MoV")};
  EXPECT_EQ(sorted_texts(list_media_files(std::vector{root_.path().string()}, data_folder)),
            expected);
  // Through a link to the root, or inside the data folder, by any spelling.
  const std::string home = (elsewhere_ / "home").string();
  // Only the count is compared, since these paths start with the link's spelling, not the root's.
  EXPECT_EQ(list_media_files(std::vector{home}, data_folder).size(), expected.size());
  for (const std::string& inside : {data.string(), (data / "thumbs").string(),
                                    home + "/deep/./data/thumbs", home + "/deep/data/"}) {
    SCOPED_TRACE(inside);
    EXPECT_TRUE(list_media_files(std::vector{inside}, data_folder).empty());
  }
  // Without a data folder, it is a folder like any other.
  EXPECT_EQ(list_media_files(std::vector{data.string()}).size(), 2u);
}

}  // namespace
}  // namespace sorvi::scan
