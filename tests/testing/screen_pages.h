#pragma once
// Test helper: phone screenshots that are mostly pages of text, made with ImageMagick
// `convert`, each a different picture though nearly all of it is the same: a notes page
// with one line of its own (a Wi-Fi password, a boarding code, a recipe), a chat whose
// bubbles hold other messages, and a wallpaper's page showing one design in another
// colouring. People keep hundreds of such screenshots; any two of them differ only in
// what a person reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/look_alikes.h"

namespace sorvi::testing {

inline constexpr const char* kFixtureBoldFont =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The single lines of the notes pages: some share all but a code of a few characters
// (door codes, passwords, gates and seats), others are lines of their own.
inline const std::vector<std::string>& note_lines() {
  static const std::vector<std::string> kLines = {
      "Wi-Fi password: 7Hq2-Lx9P-Rb4K",
      "Wi-Fi password: Mv8c-3TzQ-9eWd",
      "Wi-Fi password: Kp4r-Z7nB-2sXy",
      "Boarding code: BA2941 Gate 12 Seat 14C",
      "Boarding code: LH1187 Gate 31 Seat 22A",
      "Boarding code: AY0663 Gate 27 Seat 03F",
      "Door code 4711#",
      "Door code 8064#",
      "Door code 1395#",
      "Pancakes: 200 g flour, 2 eggs, 300 ml milk",
      "Crepes: 125 g flour, 3 eggs, 250 ml milk",
      "Scones: 350 g flour, 1 egg, 175 ml milk",
      "Parking: level 3, row F, bay 27",
      "Parking: level 2, row C, bay 11",
      "Call Anna back at 18:30",
      "Call Mika back at 17:45",
      "Locker 118, PIN 5520",
      "Locker 246, PIN 9031",
      "Bus 64 leaves at 07:12 from stop B",
      "Bus 17 leaves at 08:40 from stop D",
      "Gift idea: blue scarf, size M",
      "Gift idea: green gloves, size L",
      "Meeting room 4.12, second floor",
      "Meeting room 2.07, fourth floor",
      "IBAN FI21 1234 5600 0007 85",
      "IBAN FI49 5000 9420 0287 30",
      "Tracking: JJD0099 4521 7730",
      "Tracking: JJD0043 8816 2094",
      "Dentist on Tuesday 14:15",
      "Vet on Thursday 09:50",
  };
  return kLines;
}

// `convert` arguments for a notes app's page (1080 x 2340): a status bar, the title
// "Notes", "Today" and one line of text on white.
inline std::vector<std::string> note_page(const std::string& line) {
  // clang-format off
  return {"-size", "1080x2340", "xc:white",
          "-font", kFixtureFont, "-fill", "#111111", "-pointsize", "34",
          "-annotate", "+48+58", "9:41", "-draw", "rectangle 930,30 1000,58",
          "-font", kFixtureBoldFont, "-pointsize", "64", "-annotate", "+48+260", "Notes",
          "-font", kFixtureFont, "-fill", "#8a8a8a", "-pointsize", "32",
          "-annotate", "+48+330", "Today",
          "-fill", "#1c1c1c", "-pointsize", "46", "-annotate", "+48+460", line};
  // clang-format on
}

// The messages of a chat: six, alternating between the other person (left, grey) and
// the owner (right, green). Chats made from other seeds hold other words in bubbles of
// the same sizes, as two days of one conversation do.
inline std::vector<std::string> chat_messages(int seed) {
  static const std::vector<std::vector<std::string>> kSlots = {
      {"Are you home yet?", "Did you get milk?", "Is the door open?", "Can you call me?",
       "Where are you now?", "Have you eaten yet?"},
      {"Almost, 10 minutes", "Yes, and some bread", "No, it is locked", "Sure, in a minute",
       "On the bus, nearly", "Not yet, you cook?"},
      {"Great, I will start dinner then", "Perfect, I forgot to buy any myself",
       "Then I will wait at the cafe around", "OK, I am in the car for a while now",
       "Good, meet me at the station exit", "Fine, pasta it is tonight for two"},
      {"Pasta?", "Thanks!", "Got it", "Sounds good", "See you", "Perfect"},
      {"The keys are under the mat", "Anna sends her best wishes", "Bring the blue umbrella",
       "The film starts at eight", "Dinner is in the oven", "The train is ten late"},
      {"Love you", "On my way", "Hurry up", "Miss you", "Be safe", "All good"},
  };
  // Seeds 0 to 19 give twenty chats, no two alike.
  std::vector<std::string> messages;
  for (int slot = 0; slot < static_cast<int>(kSlots.size()); ++slot) {
    const std::vector<std::string>& choices = kSlots[static_cast<std::size_t>(slot)];
    const int choice = (seed * (slot + 1) / 5 + seed + slot) % static_cast<int>(choices.size());
    messages.push_back(choices[static_cast<std::size_t>(choice)]);
  }
  return messages;
}

// `convert` arguments for a chat screenshot (1080 x 2340): a header with the contact's
// avatar and name, and one bubble per message, the other person's on the left in grey,
// the owner's on the right in green. A bubble's width follows its slot, not its words.
inline std::vector<std::string> chat_page(const std::vector<std::string>& messages) {
  // clang-format off
  std::vector<std::string> args = {
      "-size", "1080x2340", "xc:#ece5dd",
      "-fill", "#075e54", "-draw", "rectangle 0,0 1080,230",
      "-fill", "#d9d9d9", "-draw", "circle 110,150 160,150",
      "-font", kFixtureBoldFont, "-fill", "white", "-pointsize", "46",
      "-annotate", "+200+168", "Anna",
      "-font", kFixtureFont, "-pointsize", "40"};
  // clang-format on
  static constexpr int kWidths[] = {520, 560, 900, 300, 760, 360};
  int top = 330;
  for (std::size_t k = 0; k < messages.size(); ++k) {
    const bool mine = k % 2 == 1;
    const int width = kWidths[k % std::size(kWidths)];
    const int left = mine ? 1080 - 40 - width : 40;
    args.insert(args.end(),
                {"-fill", mine ? "#dcf8c6" : "#ffffff", "-draw",
                 fmt::format("roundrectangle {},{} {},{} 26,26", left, top, left + width, top + 110),
                 "-fill", "#202020", "-annotate", fmt::format("+{}+{}", left + 32, top + 70),
                 messages[k]});
    top += 170;
  }
  return args;
}

// A wallpaper's colourings: its dark one, and the same design in teal.
inline constexpr ColourVariant kWallpaperColourings[] = {
    {"dark", "#0c0c14", "#585866"},
    {"teal", "#003a3a", "#46c8b4"},
};

// `convert` arguments for a wallpaper app's page (1080 x 2340): white, a title, the
// grey design `design` (a file, grey_design) in one colouring on a preview card, its
// name and an "Apply" button. Both colourings share every pixel outside the card.
inline std::vector<std::string> wallpaper_page(const std::string& design,
                                               const ColourVariant& colouring) {
  // clang-format off
  return {"-size", "1080x2340", "xc:white",
          "-font", kFixtureBoldFont, "-fill", "#111111", "-pointsize", "60",
          "-annotate", "+48+200", "Wallpapers",
          "(", design, "-resize", "640x1040!", "-colorspace", "sRGB", "-type", "TrueColor",
          "+level-colors", std::string(colouring.dark) + "," + colouring.light, ")",
          "-geometry", "+220+330", "-composite",
          "-font", kFixtureFont, "-fill", "#333333", "-pointsize", "44",
          "-annotate", "+220+1460", "Waves",
          "-fill", "#1a73e8", "-draw", "roundrectangle 220,1540 860,1660 60,60",
          "-fill", "white", "-annotate", "+470+1615", "Apply"};
  // clang-format on
}

}  // namespace sorvi::testing
