// Pages dense with text that differ by one word or one number, judged by their stored
// looks as the duplicate analysis reads them: a receipt with another total, a letter to
// someone else, a chat with one word changed are different documents; the same page
// re-saved, resized, cropped at its margins, framed, or screenshotted again at another
// time of day is one document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/media/look_comparison.h"
#include "core/media/look_fixture.h"
#include "core/media/look_signature.h"
#include "testing/one_word_pages.h"

namespace sorvi::media {
namespace {

using namespace testing;
using sorvi::testing::chat_screenshot;
using sorvi::testing::letter_page;
using sorvi::testing::receipt_page;
using sorvi::testing::StatusBar;
namespace fs = std::filesystem;

class OneWordPageLooksTest : public LookTest {
 protected:
  // `convert` arguments that keep the page of `file` as a person might.
  static std::vector<std::string> resaved(const fs::path& file, int quality) {
    return {file.string(), "-quality", std::to_string(quality)};
  }
  static std::vector<std::string> resized(const fs::path& file, const char* share) {
    return {file.string(), "-resize", share, "-quality", "85"};
  }
  static std::vector<std::string> framed(const fs::path& file) {
    return {file.string(), "-bordercolor", "#202020", "-border", "48", "-quality", "85"};
  }
};

struct Case {
  const char* name;
  std::vector<std::string> other;
  bool copies;
};

// Regression: versions of a page dense with text that differ by one word or one number
// were near duplicates, so "Archive the others" offered one version for archiving as a
// copy of the other, while only the word set them apart. (A printed page cropped at its
// margins or framed is still kept apart from its original: its lines no longer lie on
// the cells of the original's, and nothing of it is offered for archiving.)
TEST_F(OneWordPageLooksTest, AWordChangedMakesAnotherPageItsCopiesStayThePage) {
  const fs::path receipt = picture("receipt.png", receipt_page("187.45"));
  const fs::path letter = picture("letter.png", letter_page("Anna Virtanen"));
  const fs::path chat = picture("chat.png", chat_screenshot(-1));
  const struct {
    const char* name;
    fs::path page;
    std::vector<Case> cases;
  } pages[] = {
      {"a receipt",
       receipt,
       {
           {"another total", receipt_page("194.05"), false},
           {"re-saved as a JPEG", resaved(receipt, 70), true},
           {"re-saved at a low quality", resaved(receipt, 35), true},
           {"at half size", resized(receipt, "50%"), true},
       }},
      {"a letter",
       letter,
       {
           {"to someone else", letter_page("Mikko Nieminen"), false},
           {"to another Virtanen", letter_page("Maija Virtanen"), false},
           {"re-saved as a JPEG", resaved(letter, 60), true},
           {"at two thirds of its size", resized(letter, "67%"), true},
       }},
      {"a chat's screenshot",
       chat,
       {
           {"one word changed near the top", chat_screenshot(1), false},
           {"one word changed in the middle", chat_screenshot(8), false},
           {"one word changed near the bottom", chat_screenshot(15), false},
           {"taken again at another time",
            chat_screenshot(-1, StatusBar{.clock = "10:58", .battery = 35, .signal = 2}), true},
           {"re-saved as a JPEG", resaved(chat, 50), true},
           {"at half size", resized(chat, "50%"), true},
           {"framed", framed(chat), true},
       }},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    const PreparedLook look = stored_look_of(page.page);
    for (const Case& c : page.cases) {
      SCOPED_TRACE(c.name);
      const PreparedLook other = stored_look_of(picture("other.jpg", c.other));
      EXPECT_EQ(looks_copies(look, other), c.copies);
      EXPECT_EQ(looks_copies(other, look), c.copies);
      EXPECT_EQ(looks_alike(look, other), c.copies);
      if (!c.copies) {
        EXPECT_FALSE(looks_the_same(look, other));
        EXPECT_FALSE(looks_the_same(other, look));
      }
    }
  }
}

}  // namespace
}  // namespace sorvi::media
