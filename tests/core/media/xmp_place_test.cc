/*
 * Checks how a city and a country are found in the XMP text at the start of a media file, and how
 * they are then put into a MediaItem. find_xmp_place is tried on bytes in memory, read_xmp_place
 * on files, including one tagged by exiftool, and apply_xmp_place on items whose fields are
 * absent, blank or set. Finding hands back values as written apart from trimming and UTF-8 repair,
 * and applying decides whether they are used. The escaping of text for XML is checked at the end.
 */
#include "core/media/xmp_place.h"

#include <gtest/gtest.h>

#include "core/media/media_fixtures.h"
#include "core/media/xml_escape.h"

namespace sorvi::media {
namespace {

using namespace testing;

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A file start of at least 80 bytes: binary noise, then the text under test.
std::string file_with(std::string_view text) {
  // The bytes 80, 81 and FE are not valid UTF-8 here, so every case also shows that broken text
  // ahead of the packet does not stop the search.
  std::string bytes = "\xff\xd8\xff\xe1 binary \x80\x81\xfe noise before the packet ";
  // These 80 bytes alone reach the minimum length, so a case with a short text cannot come out
  // empty merely for being too short.
  bytes.append(80, '\x01');
  bytes += text;
  return bytes;
}

TEST(XmpPlace, FindsCityAndCountryInEveryForm) {
  struct Case {
    const char* name;
    std::string text;
    XmpPlace expected;
  };
  // Patterns are tried in a fixed order, not in the order of the text: the photoshop:City element
  // beats an Iptc4xmpCore:City attribute that stands before it. Each pattern gives its first match
  // only, so "unknown" hides "Lagos" behind it, yet a different pattern may still supply "Braga".
  // The length limit counts characters: 128 two-byte letters are 256 bytes and still match.
  const Case cases[] = {
      {"attributes",
       R"(<x:xmpmeta><rdf:Description photoshop:City="Lisboa" photoshop:Country="Portugal"/>)",
       {"Lisboa", "Portugal"}},
      {"elements, trimmed",
       "<x:xmpmeta><photoshop:City>  Porto \n</photoshop:City>"
       "<photoshop:Country>\tPortugal</photoshop:Country>",
       {"Porto", "Portugal"}},
      {"IPTC Core forms",
       R"(Iptc4xmpCore:City="Braga" Iptc4xmpCore:CountryName="Portugal")",
       {"Braga", "Portugal"}},
      {"Unknown is skipped and a later pattern supplies the value",
       R"(<x:xmpmeta photoshop:City="Unknown" Iptc4xmpCore:City="Braga">)",
       {"Braga", std::nullopt}},
      {"the first pattern wins over later ones",
       R"(<x:xmpmeta Iptc4xmpCore:City="Faro"> <photoshop:City>Evora</photoshop:City>)",
       {"Evora", std::nullopt}},
      {"only the first match of a pattern is looked at",
       R"(<x:xmpmeta photoshop:City="unknown" photoshop:City="Lagos">)",
       {}},
      {"a one-letter value is never taken",
       R"(<x:xmpmeta photoshop:City="X" photoshop:Country=" Y ">)",
       {}},
      {"129 characters do not match at all",
       "<x:xmpmeta photoshop:City=\"" + std::string(129, 'a') + "\">",
       {}},
      {"128 characters do",
       "<x:xmpmeta photoshop:City=\"" + std::string(128, 'a') + "\">",
       {std::string(128, 'a'), {}}},
      {"characters, not bytes, are counted",
       "<x:xmpmeta photoshop:City=\"" + repeat("\xc3\xa4", 128) + "\">",
       {repeat("\xc3\xa4", 128), {}}},
      {"entities are kept as written",
       R"(<x:xmpmeta photoshop:City="S&#227;o Paulo">)",
       {"S&#227;o Paulo", std::nullopt}},
      {"letter case of the name does not matter when a marker is there",
       R"(<x:xmpmeta PHOTOSHOP:CITY="Sintra">)",
       {"Sintra", std::nullopt}},
      {"without a marker in its exact case nothing is searched",
       R"(<X:XMPMETA PHOTOSHOP:CITY="Sintra">)",
       {}},
      {"a city inside invalid UTF-8 keeps a replacement character",
       "<x:xmpmeta photoshop:City=\"Co\xffimbra\">",
       {"Co\xef\xbf\xbdimbra", std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both fields are compared at once, so an expected {} demands that city and country are both
    // absent.
    EXPECT_EQ(find_xmp_place(file_with(c.text)), c.expected);
  }
}

TEST(XmpPlace, ReadsOnlyTheStartOfAFile) {
  ScratchDir dir;
  const std::string packet = R"(<x:xmpmeta photoshop:City="Lisboa">)";
  write_file(dir / "near.jpg", file_with(packet) + std::string(1 << 20, '\0'));
  // The packet starts right after the first kXmpReadLimit bytes, so a reader that keeps to the
  // limit sees nothing but zeros.
  write_file(dir / "far.jpg", std::string(kXmpReadLimit, '\0') + packet);
  // This is the packet found in near.jpg, but at 35 bytes the file is below the minimum and gives
  // nothing.
  write_file(dir / "short.jpg", packet);  // fewer than 80 bytes
  EXPECT_EQ(read_xmp_place(dir / "near.jpg").city, "Lisboa");
  EXPECT_EQ(read_xmp_place(dir / "far.jpg"), XmpPlace{});
  EXPECT_EQ(read_xmp_place(dir / "short.jpg"), XmpPlace{});
  // A file that cannot be opened gives an empty place, the same answer as a file without a packet.
  EXPECT_EQ(read_xmp_place(dir / "missing.jpg"), XmpPlace{});
}

TEST(XmpPlace, FindsWhatExiftoolWrites) {
  ScratchDir dir;
  const auto photo = dir / "tagged.jpg";
  make_picture(photo, {"-size", "16x16", "xc:green"});
  // The option -overwrite_original keeps exiftool from leaving a backup copy beside the photo.
  run_ok({kExiftool, "-q", "-overwrite_original", "-XMP-photoshop:City=Helsinki",
          "-XMP-photoshop:Country=Finland", photo.string()});
  EXPECT_EQ(read_xmp_place(photo), (XmpPlace{"Helsinki", "Finland"}));
}

TEST(XmpPlace, ApplyFillsOnlyAbsentOrBlankFields) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::optional<std::string> found;
    std::optional<std::string> result;
  };
  // Blank means empty or only spaces, on either side. In the last case the stored "" stays "" and
  // is not turned into an absent value.
  const Case cases[] = {
      {"a stored name is kept", "Kept", "Porto", "Kept"},
      {"a blank stored name is replaced, trimmed", "   ", " Portugal ", "Portugal"},
      {"an absent name is filled", std::nullopt, "Porto", "Porto"},
      {"a blank value fills nothing", std::nullopt, "  ", std::nullopt},
      {"no value fills nothing", "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaItem city;
    city.place_city = c.stored;
    apply_xmp_place(city, c.found, std::nullopt);
    EXPECT_EQ(city.place_city.value_or("<none>"), c.result.value_or("<none>"));
    MediaItem country;
    country.place_country = c.stored;
    apply_xmp_place(country, std::nullopt, c.found);
    EXPECT_EQ(country.place_country.value_or("<none>"), c.result.value_or("<none>"));
  }
}

// Input is taken as plain text even when it looks escaped: "&amp;" becomes "&amp;amp;", so
// escaping twice changes the result. The apostrophe is left as it is.
TEST(XmlEscape, EscapesTheFourMarkupCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tom & Jerry <3>", "Tom &amp; Jerry &lt;3&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it's"},
      {"&amp;", "&amp;amp;"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(xml_escape(text), escaped) << text;
}

}  // namespace
}  // namespace sorvi::media
