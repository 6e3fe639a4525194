/*
 * Pins down how a catalogued item and a pattern become a destination path. The tests work outward:
 * one value cleaned into a single name, then tokens filled from the item, then folders and file
 * name joined below the destination, and last the same join fed with values chosen to break it.
 * Most cases are table rows that alter one sample photo and give the exact result. The present
 * time is passed in as a constant, so results do not depend on the day of the run.
 */
#include "core/organise/path_template.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/time_text.h"

namespace sorvi::organise {
namespace {

// Lies well away from the sample photo's capture date, so a result of 2024-02-29 shows that the
// present time was used in place of an absent or unreadable capture time.
const std::int64_t kNow = *parse_rfc3339("2024-02-29T12:34:56Z");

// The sample item; `change` runs last, so it overrides the defaults set here. An empty function
// leaves the item as it is, which the `{}` in the tables relies on, since calling an empty
// std::function throws. file_name and file_path are set apart: a rendered name takes its stem from
// the first and its extension from the second, so a row that changes one alone gets a mixture.
MediaItem photo(std::function<void(MediaItem&)> change = {}) {
  MediaItem item;
  item.id = 7;
  item.file_path = "/library/trip/IMG_0001.JPG";
  item.file_name = "IMG_0001.JPG";
  item.media_type = "photo";
  item.captured_at = "2023-06-01T14:03:22+00:00";
  if (change) change(item);
  return item;
}

// Replacement comes before trimming: "name\t" ends as "name_", while white space that is no
// control character is dropped at both ends. A value with nothing left becomes "item", so it can
// still name a file or folder.
TEST(SanitizePathComponent, CleansEveryValueIntoOneName) {
  struct Row {
    const char* name;
    // Not a const char*, because the NUL row would end at its NUL; its length of 3 is given for
    // the same reason. The "d" of the control character row is joined on separately since "\x01d"
    // would be read as one hex escape.
    std::string input;
    std::string expected;
  } rows[] = {
      {"unsafe characters", "AC/DC: Live?", "AC_DC_ Live_"},
      {"each one becomes _", "<a>\"b\\c|d*e?", "_a__b_c_d_e_"},
      {"control characters too", std::string("a\tb\nc\x01", 6) + "d", "a_b_c_d"},
      {"a tab at the end is replaced, not trimmed", "name\t", "name_"},
      {"NUL", std::string("a\0b", 3), "a_b"},
      {"DEL and dots stay", "x\x7F.", "x\x7F."},
      {"Unicode white space is trimmed", "\u3000 Helsinki\u00A0", "Helsinki"},
      {"blank", "   ", "item"},
      {"empty", "", "item"},
      {"letter case and device names stay", "CON", "CON"},
      {"cut to 120 characters, not bytes", std::string(130, 'a'), std::string(120, 'a')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sanitize_path_component(row.input), row.expected);
  }
  // Each ä takes two bytes, so the input is 260 bytes long. A cut at 120 bytes would leave 60
  // characters; the cut at 120 characters leaves 240 bytes and splits none of them.
  std::string long_multibyte;
  for (int i = 0; i < 130; ++i) long_multibyte += "ä";
  const std::string cut = sanitize_path_component(long_multibyte);
  EXPECT_EQ(cut.size(), 240u) << "120 two-byte characters";
}

// Capture times are turned into UTC before they are split into parts: 01:30 on 1 June at +02:00 is
// 23:30 on 31 May, so even {month} changes, to 05. Text that is not a valid RFC 3339 time counts
// as no capture time.
TEST(TemplateTokens, TakeTheirValuesFromTheItem) {
  // Keyed by item id. The sample photo has id 7; id 8 has an entry without text and id 9 has no
  // entry, and both must give "no_people".
  const PersonNames names = {{7, "Anna, Bob"}, {8, ""}};
  struct Row {
    const char* name;
    // Absent and blank differ here: a missing place or camera gives its "unknown" word, while one
    // made of blanks goes through the sanitiser and gives "item". An album is the exception, as
    // blank and absent both give empty text.
    std::function<void(MediaItem&)> change;
    // {country} and {geo_country} give a cell of tenths of a degree, cut towards zero: 48.8566
    // becomes 488, and -33.87 becomes -338, not -339. So -0.05 becomes 0, without a minus sign.
    const char* pattern;
    std::string expected;
    // Last and with a default, so that rows without an album can leave it out.
    std::optional<std::string> album = std::nullopt;
  } rows[] = {
      {"date parts are UTC", [](MediaItem& m) { m.captured_at = "2023-06-01T01:30:00+02:00"; },
       "{year}/{month}|{datetime}|{date}|{day} {hour}:{minute}:{second}",
       "2023/05|2023-05-31_23-30-00|2023-05-31|31 23:30:00"},
      {"a fraction and a Z are read", [](MediaItem& m) { m.captured_at = "2023-06-01t14:03:22.75Z"; },
       "{datetime}", "2023-06-01_14-03-22"},
      {"no capture time: now", [](MediaItem& m) { m.captured_at.reset(); }, "{datetime}",
       "2024-02-29_12-34-56"},
      {"EXIF style text: now", [](MediaItem& m) { m.captured_at = "2023:06:01 14:03:22"; },
       "{year}-{month}-{day}", "2024-02-29"},
      {"an impossible date: now", [](MediaItem& m) { m.captured_at = "2023-02-30T10:00:00Z"; },
       "{date}", "2024-02-29"},
      {"year padded to four digits", [](MediaItem& m) { m.captured_at = "0987-01-02T00:00:00Z"; },
       "{year}", "0987"},
      {"places", [](MediaItem& m) { m.place_country = "Finland"; m.place_city = "Helsinki"; },
       "{place_country}/{place_city}", "Finland/Helsinki"},
      {"places missing", {}, "{place_country}/{place_city}", "unknown_country/unknown_place"},
      {"a blank place is no absent one", [](MediaItem& m) { m.place_city = "  "; }, "{place_city}", "item"},
      {"camera", [](MediaItem& m) { m.camera_model = "AC/DC: Live?"; }, "{camera}", "AC_DC_ Live_"},
      {"camera missing", {}, "{camera}", "unknown_camera"},
      {"camera of blanks", [](MediaItem& m) { m.camera_model = "   "; }, "{camera}", "item"},
      {"video", [](MediaItem& m) { m.media_type = "video"; }, "{media_type}", "Videos"},
      {"Video with a capital V is no video", [](MediaItem& m) { m.media_type = "Video"; },
       "{media_type}", "Photos"},
      {"original: up to the last dot", [](MediaItem& m) { m.file_name = "a.b.jpg"; }, "{original}", "a.b"},
      {"original without a dot", [](MediaItem& m) { m.file_name = "README"; }, "{original}", "README"},
      {"original of a dot file is blank", [](MediaItem& m) { m.file_name = ".hidden"; }, "{original}", "item"},
      {"people", {}, "{people}", "Anna, Bob"},
      {"nobody", [](MediaItem& m) { m.id = 9; }, "{people}", "no_people"},
      {"an empty name entry", [](MediaItem& m) { m.id = 8; }, "{people}", "no_people"},
      {"album trimmed and sanitised", {}, "{album}", "Summer_2023", "  Summer/2023 "},
      {"album blank", {}, "[{album}]", "[]", "   "},
      {"album absent", {}, "[{album}]", "[]"},
      {"GPS cell", [](MediaItem& m) { m.gps_lat = 48.8566; m.gps_lon = 2.3522; }, "{geo_country}", "geo_488_23"},
      {"GPS cell south and east", [](MediaItem& m) { m.gps_lat = -33.87; m.gps_lon = 151.21; },
       "{geo_country} {country}", "geo_-338_1512 geo_-338_1512"},
      {"GPS near zero", [](MediaItem& m) { m.gps_lat = -0.05; m.gps_lon = -0.05; }, "{country}", "geo_0_0"},
      {"latitude out of range", [](MediaItem& m) { m.gps_lat = 95.0; m.gps_lon = 10.0; }, "{country}", "no_location"},
      {"longitude missing", [](MediaItem& m) { m.gps_lat = 10.0; }, "{country}", "no_location"},
      {"country is the GPS cell, not the place",
       [](MediaItem& m) { m.place_country = "Finland"; m.gps_lat = 60.17; m.gps_lon = 24.94; },
       "{country}/{year}-{month}-{day}", "geo_601_249/2023-06-01"},
      {"scene and smart label", [](MediaItem& m) {
         // {scene} takes the first label, beach, whatever its score; {smart_label} takes the label
         // with the best score, city at 0.9. A best score below 0.12 gives "no_scene".
         m.scene_tags = R"([{"label":"beach","score":0.4},{"label":"city","score":0.9}])"; },
       "{scene} {smart_label}", "beach city"},
      {"a low score is no smart label",
       [](MediaItem& m) { m.scene_tags = R"([{"label":"beach","score":0.1}])"; },
       "{scene} {smart_label}", "beach no_scene"},
      {"0.12 itself counts", [](MediaItem& m) { m.scene_tags = R"([{"label":"sea","score":0.12}])"; },
       "{smart_label}", "sea"},
      {"an integer score counts", [](MediaItem& m) { m.scene_tags = R"([{"label":"sea","score":1}])"; },
       "{smart_label}", "sea"},
      {"a string tag", [](MediaItem& m) { m.scene_tags = R"(["beach"])"; }, "{scene} {smart_label}",
       "beach no_scene"},
      {"equal best scores: the earlier", [](MediaItem& m) {
         // A later label must score strictly more to win, so a stays ahead of b at 0.5 each.
         m.scene_tags = R"([{"label":"a","score":0.5},{"label":"b","score":0.5}])"; },
       "{smart_label}", "a"},
      {"objects without a string label or number score are passed over", [](MediaItem& m) {
         // For {smart_label} the number 3, the numeric label and the text score "0.9" are skipped,
         // which leaves y at 0.2. {scene} does not search on past the first entry, so the 3 there
         // makes it "uncategorized" although later entries have labels.
         m.scene_tags = R"([3,{"label":5,"score":0.9},{"label":"x","score":"0.9"},{"label":"y","score":0.2}])"; },
       "{scene} {smart_label}", "uncategorized y"},
      {"empty array", [](MediaItem& m) { m.scene_tags = "[]"; }, "{scene} {smart_label}",
       "uncategorized no_scene"},
      {"not JSON", [](MediaItem& m) { m.scene_tags = "beach"; }, "{scene} {smart_label}",
       "uncategorized no_scene"},
      {"an object, not an array", [](MediaItem& m) { m.scene_tags = R"({"label":"beach"})"; },
       "{scene}", "uncategorized"},
      {"scene label sanitised", [](MediaItem& m) { m.scene_tags = R"(["sea/sky"])"; }, "{scene}", "sea_sky"},
      {"no token and wrong case stay", {}, "{Year}/{foo}/{year", "{Year}/{foo}/{year"},
      {"a value holding a later token is expanded again",
       [](MediaItem& m) { m.place_city = "{year}"; }, "{place_city}", "2023"},
      {"a value holding an earlier token stays",
       [](MediaItem& m) { m.camera_model = "{album}"; }, "{camera}", "{album}", "x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The pattern is empty here because the row's pattern goes straight to expand_template_tokens.
    // The inputs hold a pointer to `names`, which lives until the test ends.
    TemplateInputs inputs{"", "/d", std::nullopt, row.album, &names};
    // Tokens are replaced one after another over the whole text, so the order of the values
    // matters. {place_city} comes before {year}, so a city called "{year}" ends as 2023; {album}
    // comes before {camera}, so a camera called "{album}" keeps its braces.
    EXPECT_EQ(expand_template_tokens(row.pattern, template_token_values(photo(row.change), inputs, kNow)),
              row.expected);
  }
}

// The pattern is expanded, split into folders at both kinds of slash, and each piece is trimmed;
// pieces that are empty, "." or ".." are dropped. Thus "../../etc/./{year}" leaves etc and 2023.
TEST(RenderTemplatePath, JoinsFoldersAndTheFileName) {
  struct Row {
    const char* name;
    std::function<void(MediaItem&)> change;
    std::string pattern;
    // Makes a single name, so a slash in it becomes "_": "{camera}/{year}" gives X1_2023, and the
    // source's extension follows. It is trimmed before control characters are replaced, the
    // reverse of the sanitiser's order, or " \tx\t{album} " would start with "_". If nothing is
    // left, the source's own stem is used.
    std::optional<std::string> file_name_pattern;
    std::optional<std::string> album;
    const char* expected;  // below /dest
  } rows[] = {
      {"preset by date", {}, "{year}/{year}-{month}/{year}-{month}-{day}", {}, {},
       "2023/2023-06/2023-06-01/IMG_0001.JPG"},
      {"absent album drops its folder", {}, "{album}/{year}", {}, {}, "2023/IMG_0001.JPG"},
      {"repeated separators", {}, "//{year}//", {}, {}, "2023/IMG_0001.JPG"},
      {"backslash separates too", {}, "{year}\\{month}", {}, {}, "2023/06/IMG_0001.JPG"},
      {"pieces are trimmed", {}, " {year} / x ", {}, {}, "2023/x/IMG_0001.JPG"},
      {"empty pattern", {}, "", {}, {}, "IMG_0001.JPG"},
      {"only separators and blanks", {}, " / \\ ", {}, {}, "IMG_0001.JPG"},
      {"a camera named .. makes no step", [](MediaItem& m) { m.camera_model = ".."; }, "{camera}/{year}",
       {}, {}, "2023/IMG_0001.JPG"},
      {"a place named . makes no step", [](MediaItem& m) { m.place_city = "."; }, "{place_city}", {}, {},
       "IMG_0001.JPG"},
      {"climbing out is dropped", {}, "../../etc/./{year}", {}, {}, "etc/2023/IMG_0001.JPG"},
      {"file-name pattern", {}, "", "{date}_{original}", {}, "2023-06-01_IMG_0001.JPG"},
      {"blank file-name pattern", {}, "", "   ", {}, "IMG_0001.JPG"},
      {"file-name pattern never makes a folder", [](MediaItem& m) { m.camera_model = "X1"; }, "",
       "{camera}/{year}", {}, "X1_2023.JPG"},
      {"file-name pattern: trimmed, then a tab inside cleaned", {}, "", " \tx\t{album} ", "A", "x_A.JPG"},
      {"file-name pattern cleaned to nothing", {}, "", "{album}", " ", "IMG_0001.JPG"},
      {"stem and extension", [](MediaItem& m) { m.file_name = "a.b.jpg"; m.file_path = "/l/a.b.jpg"; },
       "", {}, {}, "a.b.jpg"},
      {"extension case kept", [](MediaItem& m) { m.file_path = "/l/x.JpG"; }, "", {}, {}, "IMG_0001.JpG"},
      {"no extension", [](MediaItem& m) { m.file_name = "README"; m.file_path = "/l/README"; }, "", {},
       {}, "README"},
      {"a dot file has no extension", [](MediaItem& m) { m.file_name = ".hidden"; m.file_path = "/l/.hidden"; },
       "", {}, {}, "item"},
      {"a name ending in a dot", [](MediaItem& m) { m.file_name = "name."; m.file_path = "/l/name."; },
       "", {}, {}, "name."},
      {"a file-name pattern of dots falls back to the source's name",
       [](MediaItem& m) { m.file_path = "/l/README"; }, "", "..", {}, "IMG_0001"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No person names are needed, as no pattern in this table uses {people}.
    TemplateInputs inputs{row.pattern, "/dest", row.file_name_pattern, row.album, nullptr};
    EXPECT_EQ(render_template_path(photo(row.change), inputs, kNow), std::filesystem::path("/dest") / row.expected);
  }
  // A destination that ends in a separator gets no second one.
  TemplateInputs inputs{"{year}", "/dest/", std::nullopt, std::nullopt, nullptr};
  // Compares the text through native(), because path equality goes name by name and would take
  // "/dest//2023" for "/dest/2023".
  EXPECT_EQ(render_template_path(photo(), inputs, kNow).native(), "/dest/2023/IMG_0001.JPG");
}

// Checks rules that must hold for whatever the item contains, not exact results: each name fits
// the file system, none steps up or stays in place, and the extension survives.
TEST(RenderTemplatePath, EveryNameFitsAndStaysBelowTheDestination) {
  std::string long_name;
  for (int i = 0; i < 120; ++i) long_name += "ö";  // 240 bytes, the sanitiser's limit
  const std::string name_200 = std::string(196, 'n') + ".jpg";
  // Two sanitised cameras in one name come to 480 bytes, so limiting each value is not enough: the
  // joined name must be cut as well.
  const auto hostile = [&](MediaItem& m) {
    m.camera_model = long_name;
    m.place_city = "..";
    m.file_name = name_200;
    m.file_path = "/l/" + name_200;
  };
  for (const std::string_view pattern : {"{camera}-{camera}/{place_city}/../{camera}", "/../..", "{place_city}"}) {
    // Each folder pattern meets each way of naming the file: the source's own name, one far too
    // long, and one built from the date and the stem.
    for (const std::optional<std::string>& file_name : {std::optional<std::string>(),
                                                       std::optional<std::string>("{camera}{camera}"),
                                                       std::optional<std::string>("{date}_{original}")}) {
      SCOPED_TRACE(std::string(pattern) + " " + file_name.value_or("(none)"));
      const std::filesystem::path path =
          render_template_path(photo(hostile), {std::string(pattern), "/dest", file_name, std::nullopt, nullptr}, kNow);
      // A path outside /dest would show up here with a leading "..", which the loop below rejects.
      const std::filesystem::path below = path.lexically_relative("/dest");
      // An empty path has no names to loop over, so without this stop the checks below would pass
      // without testing anything.
      ASSERT_FALSE(below.empty());
      for (const std::filesystem::path& name : below) {
        // size() counts bytes, as does the usual Linux limit of 255 for one name; 200 characters
        // of ö would already be too long.
        EXPECT_LE(name.native().size(), 255u) << name;
        EXPECT_NE(name, "..");
        EXPECT_NE(name, ".");
      }
      // The cut has to shorten the stem before the extension is added; cutting the finished name
      // would lose ".jpg".
      EXPECT_TRUE(path.native().ends_with(".jpg")) << path;
    }
  }
}

// Leading dots and blanks are stripped after the tokens are filled in, since a dot may become the
// first character only then: without an album, "{album}.{year}" expands to ".2023" and must end as
// 2023. A slash is replaced first, so "../etc" turns into ".._etc" and then "_etc".
TEST(RenderTemplatePath, OutsideValuesNeverMakeAHiddenOrEmptyName) {
  // Camera models, place names, labels and file names come from the files themselves.
  struct Row {
    const char* name;
    std::function<void(MediaItem&)> change;
    std::string pattern;
    std::optional<std::string> file_name_pattern;
    const char* expected;  // below /dest
  } rows[] = {
      {"a camera of two dots names the file", [](MediaItem& m) { m.camera_model = ".."; }, "{year}",
       "{camera}", "2023/IMG_0001.JPG"},
      {"a camera of one dot names the file", [](MediaItem& m) { m.camera_model = "."; }, "",
       "{camera}", "IMG_0001.JPG"},
      {"a hidden camera name loses its dot", [](MediaItem& m) { m.camera_model = ".hidden"; },
       "{camera}", "{camera}", "hidden/hidden.JPG"},
      {"dots and blanks in any mix", [](MediaItem& m) { m.place_city = " . .\u3000.x"; },
       "{place_city}", "{place_city}", "x/x.JPG"},
      {"three dots make no folder", [](MediaItem& m) { m.place_country = "..."; },
       "{place_country}/{year}", {}, "2023/IMG_0001.JPG"},
      {"a slash inside a value cannot climb", [](MediaItem& m) { m.camera_model = "../etc"; },
       "{camera}", "{camera}", "_etc/_etc.JPG"},
      {"an album left out before a dot", {}, "{album}.{year}", "{album}.{date}",
       "2023/2023-06-01.JPG"},
      {"a hidden scene label", [](MediaItem& m) { m.scene_tags = R"(["..beach"])"; }, "{scene}", {},
       "beach/IMG_0001.JPG"},
      {"a source name of dots", [](MediaItem& m) { m.file_name = "...jpg"; m.file_path = "/l/...jpg"; },
       "", {}, "item.jpg"},
      {"a hidden source name", [](MediaItem& m) { m.file_name = "..x.jpg"; m.file_path = "/l/..x.jpg"; },
       "", "{original}", "x.jpg"},
      {"dots of the pattern itself go too", {}, ".{year}/..{month}", ".{original}",
       "2023/06/IMG_0001.JPG"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No row has an album, which the row with "{album}." in both patterns depends on.
    TemplateInputs inputs{row.pattern, "/dest", row.file_name_pattern, std::nullopt, nullptr};
    const std::filesystem::path path = render_template_path(photo(row.change), inputs, kNow);
    EXPECT_EQ(path, std::filesystem::path("/dest") / row.expected);
    for (const std::filesystem::path& name : path.lexically_relative("/dest")) {
      // Iterating a path that ends in a separator yields an empty last name, so this also catches
      // a missing file name.
      EXPECT_FALSE(name.empty());
      // Covers "." and ".." along with hidden names.
      EXPECT_FALSE(name.native().starts_with('.')) << name;
    }
  }
}

}  // namespace
}  // namespace sorvi::organise
