#pragma once
// Test helper: pages dense with text (fifty numbered clauses of a contract), made with
// ImageMagick `convert` as a person keeps them: a screenshot of a document viewer, a
// scanned sheet with a scanner's grain, and a photo of the sheet on a desk. Two
// versions of one contract that differ in one clause, or a document scrolled by a
// line, are different pages however alike the rest; a page resized, re-saved, cropped
// at its margins or scanned again is the same page.

#include <string>
#include <vector>

#include <fmt/format.h>

namespace sorvi::testing {

inline constexpr const char* kSerifFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// The text of one version of a contract: `lines` clauses from `first` on, each different
// from its neighbours; a version may say another thing in clause `other_line`.
struct ContractText {
  int first = 1;
  int lines = 50;
  int other_line = 0;
};

inline std::string contract_lines(const ContractText& text) {
  static const char* const kParties[] = {"tenant", "landlord", "agent", "guarantor"};
  static const char* const kDuties[] = {"keep", "repair", "insure", "inspect", "clean", "paint"};
  static const char* const kThings[] = {"premises", "garden", "heating", "windows",
                                        "roof",     "garage", "stairs",  "water supply"};
  std::string out;
  for (int n = text.first; n < text.first + text.lines; ++n) {
    std::string line;
    if (n == text.other_line) {
      line = fmt::format("{}. Either party may end this agreement by notice in writing.", n);
    } else {
      line = fmt::format("{}. The {} shall {} the {} at a cost of {} euros a year.", n,
                         kParties[n % 4], kDuties[(n * 7) % 6], kThings[(n * 5) % 8],
                         (n * 37) % 90 + 110);
    }
    out += line;
    out += '\n';
  }
  return out;
}

// The forms a page is kept in.
enum class PageForm { kScreenshot, kScan, kPhoto };

// `convert` arguments for the page of `text` in `form`; `grain` seeds a scan's grain.
inline std::vector<std::string> dense_page(const ContractText& text, PageForm form,
                                           int grain = 1) {
  const std::string lines = contract_lines(text);
  switch (form) {
    case PageForm::kScreenshot:
      // A document viewer's window: a grey toolbar over a white page of crisp text.
      // clang-format off
      return {"-size", "1240x1754", "xc:white",
              "-fill", "#e8e8e8", "-draw", "rectangle 0,0 1240,70",
              "-fill", "#606060", "-draw", "rectangle 30,22 90,48",
              "-font", kSerifFont, "-fill", "#111111", "-pointsize", "22",
              "-interline-spacing", "4", "-annotate", "+90+120", lines};
    case PageForm::kScan:
      // An off-white sheet with a scanner's grain and softness.
      return {"-size", "1240x1754", "xc:rgb(242,240,233)",
              "-font", kSerifFont, "-fill", "#1a1a1a", "-pointsize", "22",
              "-interline-spacing", "4", "-annotate", "+90+120", lines,
              "-seed", std::to_string(grain), "-attenuate", "0.4", "+noise", "Gaussian",
              "-blur", "0x0.6", "-quality", "88"};
    case PageForm::kPhoto:
      // The sheet shot from above on a dark desk, lit unevenly, with a camera's noise.
      return {"-size", "1500x2000", "xc:#4a3c30",
              "(", "-size", "1240x1754", "xc:rgb(236,232,222)",
              "-font", kSerifFont, "-fill", "#202020", "-pointsize", "22",
              "-interline-spacing", "4", "-annotate", "+90+120", lines, ")",
              "-geometry", "+130+120", "-composite",
              "(", "-size", "1500x2000", "radial-gradient:white-#c8c8c8", ")",
              "-compose", "multiply", "-composite",
              "-seed", std::to_string(grain), "-attenuate", "0.3", "+noise", "Gaussian",
              "-quality", "90"};
      // clang-format on
  }
  return {};
}

}  // namespace sorvi::testing
