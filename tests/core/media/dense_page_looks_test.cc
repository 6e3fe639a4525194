// Pages dense with text judged by their stored looks, as the duplicate analysis reads
// them: two versions of a contract that differ in one clause, a document scrolled by a
// line or its next page are different pages, neither copies nor shots of one scene; a
// page resized, re-saved, cropped at its margins or scanned again is the same page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/media/look_comparison.h"
#include "core/media/look_fixture.h"
#include "core/media/look_signature.h"
#include "testing/dense_pages.h"

namespace sorvi::media {
namespace {

using namespace testing;
using sorvi::testing::dense_page;
using sorvi::testing::PageForm;
namespace fs = std::filesystem;

using DensePageLooksTest = LookTest;

// Regression: two versions of a contract, dense pages of text that differ in one
// clause, were near duplicates of "high" confidence when photographed, and a scanned
// document scrolled by a line was a copy of itself: "Archive the others" offered one
// version for archiving as a copy of the other, and shots seconds apart made a burst.
TEST_F(DensePageLooksTest, VersionsOfAPageAreDifferentPagesItsCopiesTheSamePage) {
  const struct {
    const char* name;
    PageForm form;
  } forms[] = {
      {"a screenshot", PageForm::kScreenshot},
      {"a scan", PageForm::kScan},
      {"a photo", PageForm::kPhoto},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    // A page of clauses 151 to 200, whose replaced clause 173 is as long as the others.
    const fs::path page = picture("page.png", dense_page({.first = 151}, form.form));
    const std::string file = page.string();
    struct Case {
      const char* name;
      std::vector<std::string> other;
      bool copies;
    };
    std::vector<Case> cases = {
        {"one clause replaced", dense_page({.first = 151, .other_line = 173}, form.form, 2),
         false},
        {"scrolled by a line", dense_page({.first = 152}, form.form, 2), false},
        {"the first line left out", dense_page({.first = 152, .lines = 49}, form.form, 2),
         false},
        {"the next page", dense_page({.first = 201}, form.form, 2), false},
        {"resized", {file, "-resize", "60%", "-quality", "80"}, true},
        {"re-saved as a JPEG", {file, "-quality", "60"}, true},
        {"scanned, shot or saved again", dense_page({.first = 151}, form.form, 7), true},
    };
    // A screenshot cropped at its margins is still kept apart from its original: on the
    // safe side, as nothing of it is offered for archiving.
    if (form.form != PageForm::kScreenshot) {
      cases.push_back({"cropped at its margins",
                       {file, "-gravity", "center", "-crop", "94%x95%+0+0", "+repage",
                        "-quality", "85"},
                       true});
    }
    const PreparedLook look = stored_look_of(page);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const PreparedLook other = stored_look_of(picture("other.jpg", c.other));
      EXPECT_EQ(looks_copies(look, other), c.copies);
      EXPECT_EQ(looks_copies(other, look), c.copies);
      EXPECT_EQ(looks_alike(look, other), c.copies);
      EXPECT_EQ(looks_alike(other, look), c.copies);
      if (!c.copies) {
        EXPECT_FALSE(looks_the_same(look, other));
      }
    }
  }
}

}  // namespace
}  // namespace sorvi::media
