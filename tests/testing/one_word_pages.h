#pragma once
// Test helper: pages dense with text that come in versions differing by one word or one
// number, made with ImageMagick `convert`: a shop's receipt whose total changed, a
// letter addressed to someone else, and a phone's screenshot of a chat with one word of
// one message changed. A person reads such versions as different documents. The same
// page taken again is one document however it was kept: re-saved, resized, cropped at
// its margins, framed, or, for a phone's screenshot, taken at another time of day, so
// that only its status bar (clock, signal, battery) differs.

#include <string>
#include <vector>

#include <fmt/format.h>

namespace sorvi::testing {

inline constexpr const char* kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline constexpr const char* kLetterFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline constexpr const char* kPhoneFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A receipt of forty items; `total` is what its last line says.
inline std::vector<std::string> receipt_page(const std::string& total) {
  static const char* const kItems[] = {"MILK 1L",      "RYE BREAD",   "BUTTER 500G", "EGGS 10",
                                       "COFFEE 500G",  "APPLES KG",   "CHEESE EDAM", "YOGHURT",
                                       "OAT FLAKES",   "TOMATOES KG", "CUCUMBER",    "PASTA 1KG",
                                       "RICE 1KG",     "ORANGE JUICE"};
  std::string lines = "SUPERMARKET KESKUSTA\nKAUPPAKATU 12, TAMPERE\n\n";
  for (int n = 0; n < 40; ++n) {
    lines += fmt::format("{:<22}{:>3} x {:>6.2f}\n", kItems[n % 14], n % 3 + 1,
                         0.49 + static_cast<double>((n * 37) % 500) / 100.0);
  }
  lines += fmt::format("\n{:<22}{:>12}\n", "TOTAL EUR", total);
  // clang-format off
  return {"-size", "900x1900", "xc:white", "-font", kMonoFont, "-fill", "#151515",
          "-pointsize", "26", "-interline-spacing", "6", "-annotate", "+60+90", lines};
  // clang-format on
}

// A letter of thirty-six lines whose fifteenth line names `name`.
inline std::vector<std::string> letter_page(const std::string& name) {
  static const char* const kPhrases[] = {
      "we confirm that the renovation of the stairwell will begin in",
      "the first week of March and is expected to last about six weeks",
      "during which the lift will be out of use on most working days",
      "residents are asked to keep the corridors free of bicycles and",
      "prams so that the builders can carry materials up the stairs",
      "the water supply will be cut for two hours on the second Monday",
  };
  std::string lines = "Tampere, 14 February\n\nDear residents,\n\n";
  for (int n = 0; n < 32; ++n) {
    if (n == 10) {
      lines += fmt::format("questions may be sent to {} at the housing office\n", name);
    } else {
      lines += fmt::format("{}\n", kPhrases[(n * 5) % 6]);
    }
  }
  // clang-format off
  return {"-size", "1240x1754", "xc:white", "-font", kLetterFont, "-fill", "#161616",
          "-pointsize", "24", "-interline-spacing", "8", "-annotate", "+110+150", lines};
  // clang-format on
}

// What a phone's status bar shows when a screenshot is taken.
struct StatusBar {
  std::string clock = "9:41";
  int battery = 80;  // per cent
  int signal = 4;    // bars of 4
};

// A phone's screenshot (1080 x 2340) of a chat: a status bar, a header, and sixteen
// messages of two lines each in alternating bubbles; message `changed` (from 0, -1 for
// none) says "tomorrow" where the others say "tonight".
inline std::vector<std::string> chat_screenshot(int changed, const StatusBar& bar = {}) {
  static const char* const kFirst[] = {
      "Can we move the meeting to the",   "I will bring the documents to the",
      "Remember to call the plumber about", "The children want pizza for dinner",
      "Did you send the invoice to the",  "Let us check the train times for",
  };
  static const char* const kSecond[] = {
      "office at six o'clock {} please", "flat before we leave {} then",
      "the leaking tap before {} ok",    "so I will order it {} again",
      "landlord already, it is due {}", "the trip north, we leave {}",
  };
  // clang-format off
  std::vector<std::string> args = {
      "-size", "1080x2340", "xc:#ece5dd",
      "-fill", "#f7f7f7", "-draw", "rectangle 0,0 1080,90",
      "-font", kPhoneFont, "-fill", "#111111", "-pointsize", "36",
      "-annotate", "+48+62", bar.clock,
      "-draw", fmt::format("rectangle 900,36 {},64", 900 + bar.battery * 60 / 100),
      "-fill", "none", "-stroke", "#111111", "-strokewidth", "3",
      "-draw", "rectangle 898,34 962,66", "-stroke", "none", "-fill", "#111111"};
  for (int bar_number = 0; bar_number < bar.signal; ++bar_number) {
    args.insert(args.end(), {"-draw", fmt::format("rectangle {},{} {},66", 800 + bar_number * 18,
                                                  58 - bar_number * 8, 810 + bar_number * 18)});
  }
  args.insert(args.end(), {"-fill", "#075e54", "-draw", "rectangle 0,90 1080,250",
                           "-fill", "white", "-pointsize", "46", "-annotate", "+60+190", "Family",
                           "-pointsize", "34"});
  // clang-format on
  int top = 280;
  for (int n = 0; n < 16; ++n) {
    const bool mine = n % 2 == 1;
    const int left = mine ? 300 : 30;
    const std::string when = n == changed ? "tomorrow" : "tonight";
    const std::string text = fmt::format("{}\n{}", kFirst[n % 6],
                                         fmt::format(fmt::runtime(kSecond[(n * 5) % 6]), when));
    args.insert(args.end(), {"-fill", mine ? "#dcf8c6" : "#ffffff", "-draw",
                             fmt::format("roundrectangle {},{} {},{} 20,20", left, top, left + 750,
                                         top + 112),
                             "-fill", "#202020", "-annotate",
                             fmt::format("+{}+{}", left + 26, top + 46), text});
    top += 126;
  }
  return args;
}

}  // namespace sorvi::testing
