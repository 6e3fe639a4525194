/*
 * Checks that EXIF tags become the catalogue's fields, from raw tag bytes up to whole files. The
 * table test builds a small JPEG in memory from lists of tags and compares the record read back
 * with the expected one. Further tests cover files with nothing to read, the date parser by
 * itself, and the merging of a record into a MediaItem. The last test writes real files with
 * outside tools and takes exiftool's reading as the reference, so it needs exiftool, heif-enc and
 * convert to run.
 */
#include "core/media/exif_reader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "core/media/media_fixtures.h"

namespace sorvi::media {
namespace {

using namespace testing;

// Tags, by their numbers.
constexpr std::uint16_t kMake = 0x010f, kModel = 0x0110, kSoftware = 0x0131, kDateTime = 0x0132;
constexpr std::uint16_t kExposureTime = 0x829a, kFNumber = 0x829d, kIso = 0x8827,
                        kIsoSpeed = 0x8833, kDateTimeOriginal = 0x9003,
                        kOffsetTime = 0x9010, kOffsetTimeOriginal = 0x9011, kFocalLength = 0x920a, kLensModel = 0xa434;
// GPS tags are numbered from the start again in a directory of their own, so these four belong in
// a block's gps list. In ifd0 or exif the same numbers would not mean a position.
constexpr std::uint16_t kLatRef = 1, kLat = 2, kLonRef = 3, kLon = 4;

// One row of the table: the tags to store, grouped by the directory they go in, and the record
// they should give. A field left out of `expected` is empty, so where the test compares it, the
// row also demands that nothing was read.
struct Case {
  const char* name;
  ExifBlock block;
  ExifInfo expected;
};

// Fallbacks go by whether a tag is present, not by whether its value is usable. A zeroed
// DateTimeOriginal therefore still keeps DateTime from being used, and a PhotographicSensitivity
// of the wrong type still keeps ISOSpeed out. A position is kept whole or not at all: a fault in
// the latitude also discards a good longitude.
TEST(ExifReader, ReadsEachFieldInItsStoredForm) {
  // Coordinates are degrees + minutes / 60 + seconds / 3600, negative for S and W: 2964/100 is
  // 29.64 seconds, and 3 degrees 36 seconds west is -(3 + 36 / 3600) = -3.01. Exposures below a
  // second become 1/n, so 10/1250 gives 1/125, while 5/2 gives 2.5. In the row with escapes, the
  // make's own last quote goes together with the display quote, and the backslash that escaped it
  // stays at the end.
  const Case cases[] = {
      // The time stays the camera's clock; its zone comes beside it, for the viewer.
      {"capture time and the zone its offset tag names",
       {.exif = {ascii(kDateTimeOriginal, "2019:07:14 18:03:00"),
                 ascii(kOffsetTimeOriginal, "+02:00")}},
       {.captured_at = "2019-07-14T18:03:00+00:00", .capture_offset = "+02:00"}},
      {"a malformed offset names no zone",
       {.exif = {ascii(kDateTimeOriginal, "2019:07:14 18:03:00"),
                 ascii(kOffsetTimeOriginal, "+2:00")}},
       {.captured_at = "2019-07-14T18:03:00+00:00"}},
      {"beside DateTime, its own offset",
       {.ifd0 = {ascii(kDateTime, "2020:01:02 03:04:05")},
        .exif = {ascii(kOffsetTime, "-05:30"), ascii(kOffsetTimeOriginal, "+09:00")}},
       {.captured_at = "2020-01-02T03:04:05+00:00", .capture_offset = "-05:30"}},
      {"an offset without a time is nothing", {.exif = {ascii(kOffsetTimeOriginal, "+02:00")}}, {}},
      {"hyphens between the date fields",
       {.exif = {ascii(kDateTimeOriginal, "2019-07-14 18:03:00")}},
       {.captured_at = "2019-07-14T18:03:00+00:00"}},
      {"DateTime stands in for a missing DateTimeOriginal",
       {.ifd0 = {ascii(kDateTime, "2020:01:02 03:04:05")}},
       {.captured_at = "2020-01-02T03:04:05+00:00"}},
      {"a placeholder DateTimeOriginal hides DateTime",
       {.ifd0 = {ascii(kDateTime, "2020:01:02 03:04:05")},
        .exif = {ascii(kDateTimeOriginal, "0000:00:00 00:00:00")}},
       {}},
      {"a date-time with trailing text is not well formed",
       {.exif = {ascii(kDateTimeOriginal, "2019:07:14 18:03:00Z")}},
       {}},
      {"GPS with references south and east",
       {.gps = {ascii(kLatRef, "S"), rationals(kLat, {{48, 1}, {51, 1}, {2964, 100}}),
                ascii(kLonRef, "E"), rationals(kLon, {{2, 1}, {21, 1}, {0, 1}})}},
       {.gps_lat = -(48 + 51 / 60.0 + 29.64 / 3600), .gps_lon = 2.35}},
      {"signed rationals and west",
       {.gps = {ascii(kLatRef, "N"), srationals(kLat, {{10, 1}, {30, 1}, {0, 1}}),
                ascii(kLonRef, "W"), srationals(kLon, {{3, 1}, {0, 1}, {36, 1}})}},
       {.gps_lat = 10.5, .gps_lon = -3.01}},
      {"latitude without its reference drops both",
       {.gps = {rationals(kLat, {{48, 1}, {0, 1}, {0, 1}}), ascii(kLonRef, "E"),
                rationals(kLon, {{2, 1}, {0, 1}, {0, 1}})}},
       {}},
      {"a coordinate of two elements drops both",
       {.gps = {ascii(kLatRef, "N"), rationals(kLat, {{48, 1}, {30, 1}}), ascii(kLonRef, "E"),
                rationals(kLon, {{2, 1}, {0, 1}, {0, 1}})}},
       {}},
      {"a zero denominator drops both",
       {.gps = {ascii(kLatRef, "N"), rationals(kLat, {{48, 0}, {0, 1}, {0, 1}}),
                ascii(kLonRef, "E"), rationals(kLon, {{2, 1}, {0, 1}, {0, 1}})}},
       {}},
      {"texts lose their display quotes",
       {.ifd0 = {ascii(kMake, "Canon"), ascii(kModel, "EOS 5D"), ascii(kSoftware, "GIMP 2.10")},
        .exif = {ascii(kLensModel, "EF 50mm f/1.8")}},
       {.camera_make = "Canon",
        .camera_model = "EOS 5D",
        .software = "GIMP 2.10",
        .lens = "EF 50mm f/1.8"}},
      {"escapes inside texts stay; bytes beyond ASCII are spelled out",
       {.ifd0 = {ascii(kMake, "Say \"Cheese\""), ascii(kModel, "a\\b")},
        .exif = {ascii(kLensModel, "Zuiko \xc2\xb5")}},
       {.camera_make = "Say \\\"Cheese\\", .camera_model = "a\\\\b", .lens = "Zuiko \\xc2\\xb5"}},
      {"empty and blank names count as missing",
       {.ifd0 = {ascii(kMake, ""), ascii(kModel, "    "), ascii(kSoftware, "")},
        .exif = {ascii_raw(kLensModel, std::string("\0\0\0", 3))}},
       {}},
      {"a name ends at its first NUL",
       {.ifd0 = {ascii_raw(kMake, std::string("Nokia\0" "2", 7)),
                 ascii_raw(kModel, std::string("Canon\0\0\0\0", 9))}},
       {.camera_make = "Nokia", .camera_model = "Canon"}},
      {"blanks padding a name are dropped",
       {.ifd0 = {ascii(kMake, "OLYMPUS IMAGING CORP.  "), ascii(kModel, "E-M1            "),
                 ascii(kSoftware, " Version 1.0 ")},
        .exif = {ascii(kLensModel, "  OLYMPUS M.12-40mm F2.8")}},
       {.camera_make = "OLYMPUS IMAGING CORP.",
        .camera_model = "E-M1",
        .software = "Version 1.0",
        .lens = "OLYMPUS M.12-40mm F2.8"}},
      {"ISO from a SHORT", {.exif = {shorts(kIso, {400})}}, {.iso = 400}},
      {"ISOSpeed when PhotographicSensitivity is absent",
       {.exif = {longs(kIsoSpeed, {800})}},
       {.iso = 800}},
      {"a RATIONAL PhotographicSensitivity gives no ISO, ISOSpeed or not",
       {.exif = {rationals(kIso, {{400, 1}}), longs(kIsoSpeed, {800})}},
       {}},
      {"aperture and focal length from RATIONALs",
       {.exif = {rationals(kFNumber, {{28, 10}}), rationals(kFocalLength, {{50, 1}})}},
       {.aperture = 2.8, .focal_length = 50.0}},
      {"a signed aperture or a zero denominator gives nothing",
       {.exif = {srationals(kFNumber, {{28, 10}}), rationals(kFocalLength, {{50, 0}})}},
       {}},
      {"exposure 1/250",
       {.exif = {rationals(kExposureTime, {{1, 250}})}},
       {.shutter_speed = "1/250"}},
      {"exposure 10/1250",
       {.exif = {rationals(kExposureTime, {{10, 1250}})}},
       {.shutter_speed = "1/125"}},
      {"exposure 4/1", {.exif = {rationals(kExposureTime, {{4, 1}})}}, {.shutter_speed = "4"}},
      {"exposure 5/2", {.exif = {rationals(kExposureTime, {{5, 2}})}}, {.shutter_speed = "2.5"}},
      {"exposure 0/1", {.exif = {rationals(kExposureTime, {{0, 1}})}}, {.shutter_speed = "0/1"}},
      {"exposure as a SHORT", {.exif = {shorts(kExposureTime, {2})}}, {.shutter_speed = "2"}},
      {"the thumbnail's tags are not the photo's",
       {.ifd0 = {shorts(0x0100, {4})}, .ifd1 = {ascii(kMake, "Thumbs Inc")}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The JPEG exists in memory only, so a row needs no scratch folder and no outside tool.
    const ExifInfo got = read_exif_bytes(exif_jpeg(c.block));
    EXPECT_EQ(got.captured_at, c.expected.captured_at);
    EXPECT_EQ(got.camera_make, c.expected.camera_make);
    EXPECT_EQ(got.camera_model, c.expected.camera_model);
    EXPECT_EQ(got.software, c.expected.software);
    EXPECT_EQ(got.lens, c.expected.lens);
    EXPECT_EQ(got.iso, c.expected.iso);
    // Doubles can be compared exactly here: 28 / 10 is one correctly rounded division, which gives
    // the same double as the literal 2.8. Coordinates add up several rounded terms and get a
    // tolerance below.
    EXPECT_EQ(got.aperture, c.expected.aperture);
    EXPECT_EQ(got.focal_length, c.expected.focal_length);
    EXPECT_EQ(got.shutter_speed, c.expected.shutter_speed);
    // Both sides must agree on presence before the values are dereferenced. ASSERT leaves the
    // whole test, so the rows after a mismatch are not run.
    ASSERT_EQ(got.gps_lat.has_value(), c.expected.gps_lat.has_value());
    ASSERT_EQ(got.gps_lon.has_value(), c.expected.gps_lon.has_value());
    // Testing the latitude is enough for both, as each row expects either two coordinates or none
    // and the asserts above hold the result to that.
    if (got.gps_lat) {
      EXPECT_NEAR(*got.gps_lat, *c.expected.gps_lat, 1e-12);
      EXPECT_NEAR(*got.gps_lon, *c.expected.gps_lon, 1e-12);
    }
  }
}

// Reading has no error result: a missing, empty or damaged file gives the same empty record as a
// picture without tags.
TEST(ExifReader, FilesWithoutReadableExifGiveAnEmptyRecord) {
  ScratchDir dir;
  make_picture(dir / "plain.png", {"-size", "8x8", "xc:red"});
  // A JPEG start and an EXIF segment whose length of 16 is right, but whose TIFF header puts the
  // first directory at offset 0xffffffff, far past the end. The size of 20 is passed because the
  // text holds NUL bytes and would otherwise end at the first. The literal is split before "Exif"
  // since the E would be read as one more hex digit of \x10.
  write_file(dir / "garbage.jpg", std::string("\xff\xd8\xff\xe1\x00\x10"
                                              "Exif\0\0II*\0\xff\xff\xff\xff",
                                              20));
  write_file(dir / "text.jpg", "just some text, no picture at all");
  write_file(dir / "empty.jpg", "");
  // The last name is never written, so it stands for a file that cannot be opened.
  for (const char* name : {"plain.png", "garbage.jpg", "text.jpg", "empty.jpg", "missing.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_exif(dir / name), ExifInfo{});
  }
  // Names exiv2 would otherwise read as standard input or a URL are plain files here.
  EXPECT_EQ(read_exif("-"), ExifInfo{});
}

// The parser skips leading blanks, reads 19 bytes at fixed places and ignores what follows. It is
// more lenient than the reader above: "18:03:00 and more" is accepted here, while a stored
// DateTimeOriginal ending in "Z" gives no capture time.
TEST(ExifReader, ParsesDateTimesByBytePosition) {
  const std::pair<const char*, const char*> accepted[] = {
      {"2019:07:14 18:03:00", "2019-07-14T18:03:00+00:00"},
      {"2019-07-14 18:03:00", "2019-07-14T18:03:00+00:00"},
      {"  2019/07/14 18:03:00 and more", "2019-07-14T18:03:00+00:00"},
      {"2024:02:29 23:59:59", "2024-02-29T23:59:59+00:00"},
      {"1969:12:31 23:00:00", "1969-12-31T23:00:00+00:00"},
  };
  for (const auto& [text, utc] : accepted) {
    SCOPED_TRACE(text);
    // The digits are labelled +00:00 without being shifted, so the result is the camera's clock
    // and not a converted time.
    const auto parsed = parse_exif_datetime(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->utc_text(), utc);
  }
  // Fields are checked against the calendar and the clock, not just for digits: February 29 passes
  // in 2024 above and fails in 2023. Hour 24 and second 60 are refused too.
  const char* rejected[] = {
      "",
      "2019:07:14 18:03",     // too short
      "0000:00:00 00:00:00",  // placeholder
      "2019:13:01 00:00:00",  // month
      "2023:02:29 00:00:00",  // not a leap year
      "2019:07:14 24:00:00",  // hour
      "2019:07:14 18:03:60",  // second
      "2019:07:14 18-03-00",  // time separators count
      "2019:07:1a 18:03:00",  // not digits
      "2019:07:14\xc3\xa9"
      "18:03:0",              // a cut inside a character
      "    :  :     :  :  ",  // blank fields some cameras write
  };
  for (const char* text : rejected) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_exif_datetime(text));
  }
}

// The capture time is the one field that EXIF overrides, because the item starts out with a
// provisional one. A make or an ISO that is already set wins over the file's.
TEST(ExifReader, ApplyReplacesTheCaptureTimeAndFillsOnlyEmptyFields) {
  MediaItem item;
  item.captured_at = "2024-05-01T10:20:30+00:00";  // the file time, provisional
  item.camera_make = "Kept";
  item.iso = 100;
  const ExifInfo exif{.captured_at = "2019-07-14T18:03:00+00:00",
                      .gps_lat = 1.5,
                      .gps_lon = 2.5,
                      .camera_make = "Canon",
                      .camera_model = "EOS",
                      .software = "Snipping Tool",
                      .lens = "L",
                      .iso = 800,
                      .aperture = 2.8,
                      .focal_length = 50,
                      .shutter_speed = "1/250"};
  apply_exif(item, exif);
  EXPECT_EQ(item.captured_at, "2019-07-14T18:03:00+00:00");
  EXPECT_EQ(item.camera_make, "Kept");
  EXPECT_EQ(item.iso, 100);
  EXPECT_EQ(item.camera_model, "EOS");
  EXPECT_EQ(item.gps_lat, 1.5);
  EXPECT_EQ(item.gps_lon, 2.5);
  EXPECT_EQ(item.lens, "L");
  EXPECT_EQ(item.aperture, 2.8);
  EXPECT_EQ(item.focal_length, 50);
  EXPECT_EQ(item.shutter_speed, "1/250");

  // An empty record must leave the provisional time alone; replacing it unconditionally would
  // leave the item without a date.
  MediaItem without_time;
  without_time.captured_at = "2024-05-01T10:20:30+00:00";
  apply_exif(without_time, ExifInfo{});
  EXPECT_EQ(without_time.captured_at, "2024-05-01T10:20:30+00:00");
}

// Files written by exiftool and converted by heif-enc and convert, read by us and by
// `exiftool -n`: both readers must agree on every field the catalogue stores.
TEST(ExifReader, AgreesWithExiftoolOnGeneratedFiles) {
  ScratchDir dir;
  struct Tags {
    const char* file;
    std::vector<std::string> args;
  };
  // The sets of tags differ on purpose. south_west.jpg has only ModifyDate, no lens and both
  // coordinates negative; web.webp has no ISO, aperture or focal length. So the comparison below
  // also covers fallbacks and absent fields.
  const Tags files[] = {
      {"canon.jpg",
       {"-Make=Canon", "-Model=EOS R5", "-LensModel=RF24-105mm F4 L IS USM",
        "-DateTimeOriginal=2021:08:09 10:11:12", "-OffsetTimeOriginal=+05:30", "-ISO=3200", "-FNumber=4.0", "-FocalLength=105",
        "-ExposureTime=1/500", "-GPSLatitude=60.1699", "-GPSLatitudeRef=N", "-GPSLongitude=24.9384",
        "-GPSLongitudeRef=E"}},
      {"south_west.jpg",
       {"-Make=NIKON CORPORATION", "-Model=NIKON Z 6", "-ModifyDate=2018:01:31 23:59:58", "-ISO=64",
        "-FNumber=1.8", "-FocalLength=35", "-GPSLatitude=33.8688", "-GPSLatitudeRef=S",
        "-GPSLongitude=70.6693", "-GPSLongitudeRef=W"}},
      {"phone.png",
       {"-Make=Google", "-Model=Pixel 8", "-DateTimeOriginal=2024:02:29 07:00:00",
        "-OffsetTimeOriginal=-08:00", "-ISO=50",
        "-FNumber=1.68", "-FocalLength=6.9"}},
      {"web.webp",
       {"-Make=Sony", "-Model=ILCE-7M4", "-DateTimeOriginal=2022:12:24 18:30:00",
        "-GPSLatitude=35.6762", "-GPSLatitudeRef=N", "-GPSLongitude=139.6503",
        "-GPSLongitudeRef=E"}},
  };
  // -j prints a JSON array with one object per file, and -n prints plain numbers instead of
  // formatted text. The Composite coordinates carry the sign of their reference, so 33.8688 S is
  // listed as -33.8688, the form the reader returns. File paths are appended as the files are
  // made.
  std::vector<std::string> listing = {kExiftool,
                                      "-j",
                                      "-n",
                                      "-DateTimeOriginal",
                                      "-OffsetTimeOriginal",
                                      "-ModifyDate",
                                      "-Composite:GPSLatitude",
                                      "-Composite:GPSLongitude",
                                      "-Make",
                                      "-Model",
                                      "-LensModel",
                                      "-ISO",
                                      "-FNumber",
                                      "-FocalLength"};
  for (const Tags& t : files) {
    const auto path = dir / t.file;
    make_picture(path, {"-size", "64x48", "gradient:white-navy"});
    // Without -overwrite_original, exiftool would keep a backup copy beside each file.
    std::vector<std::string> write = {kExiftool, "-q", "-overwrite_original"};
    write.insert(write.end(), t.args.begin(), t.args.end());
    write.push_back(path.string());
    run_ok(write);
    listing.push_back(path.string());
  }
  // HEICs made from the first JPEG carry its EXIF over. heif-enc stores the small one
  // as a grid of tiles, as phones do, and the large one as a single picture.
  run_ok({kHeifEnc, "-q", "50", (dir / "canon.jpg").string(), "-o", (dir / "grid.heic").string()});
  listing.push_back((dir / "grid.heic").string());
  // convert carries the EXIF over when it resizes, so large.jpg holds canon.jpg's tags. This has
  // to come after the loop above, which writes those tags.
  run_ok({kConvert, (dir / "canon.jpg").string(), "-resize", "400x300!",
          (dir / "large.jpg").string()});
  run_ok({kHeifEnc, "-q", "50", (dir / "large.jpg").string(), "-o", (dir / "large.heic").string()});
  listing.push_back((dir / "large.heic").string());

  // Names as cameras write them: a Nokia N9 ends its Make with NUL, "2"; Olympus pads
  // make, model and lens with blanks. exiftool reads the names the catalogue must keep.
  write_file(dir / "nokia.jpg",
             exif_jpeg({.ifd0 = {ascii_raw(kMake, std::string("Nokia\0" "2\0", 8)),
                                 ascii(kModel, "N9")},
                        .exif = {ascii(kDateTimeOriginal, "2012:06:01 12:00:00")}}));
  write_file(dir / "olympus.jpg",
             exif_jpeg({.ifd0 = {ascii(kMake, "OLYMPUS IMAGING CORP.  "),
                                 ascii(kModel, "E-M1            ")},
                        .exif = {ascii(kDateTimeOriginal, "2014:03:02 09:08:07"),
                                 ascii(kLensModel, "OLYMPUS M.12-40mm F2.8          ")}}));
  listing.push_back((dir / "nokia.jpg").string());
  listing.push_back((dir / "olympus.jpg").string());

  const nlohmann::json expected = nlohmann::json::parse(run_ok(listing));
  // The listing starts with 14 entries that are not files: the program, two options and 11 tags.
  // The rest are paths, 8 here, and each must have an object in the output. Adding a tag to the
  // listing means raising the 14.
  ASSERT_EQ(expected.size(), listing.size() - 14);
  for (const nlohmann::json& tool : expected) {
    const std::string file = tool["SourceFile"];
    SCOPED_TRACE(file);
    const ExifInfo ours = read_exif(file);
    // exiftool's ModifyDate is the tag called DateTime above, so this repeats the reader's own
    // fallback; south_west.jpg takes it.
    const std::string when = tool.value("DateTimeOriginal", tool.value("ModifyDate", ""));
    ASSERT_FALSE(when.empty());
    // Both sides use the same date parser, so this checks which tag was chosen and how it was read
    // from the file. The parsing itself is checked against fixed texts above.
    EXPECT_EQ(ours.captured_at, parse_exif_datetime(when)->utc_text());
    // The zone the camera wrote, as exiftool reads it; none where it wrote none.
    EXPECT_EQ(ours.capture_offset,
              tool.contains("OffsetTimeOriginal")
                  ? std::optional<std::string>(tool["OffsetTimeOriginal"].get<std::string>())
                  : std::nullopt);
    EXPECT_EQ(ours.camera_make, tool["Make"].get<std::string>());
    EXPECT_EQ(ours.camera_model, tool["Model"].get<std::string>());
    // A missing key gives nullopt and not 0, so a field that neither reader found compares as
    // equal.
    const auto number = [&](const char* key) -> std::optional<double> {
      if (!tool.contains(key)) return std::nullopt;
      return tool[key].get<double>();
    };
    // exiftool trims a make's and a model's padding but keeps a lens's; the catalogue
    // drops it from every name.
    const auto lens = [&]() -> std::optional<std::string> {
      if (!tool.contains("LensModel")) return std::nullopt;
      return std::string(trim(tool["LensModel"].get<std::string>()));
    };
    EXPECT_EQ(ours.lens, lens());
    EXPECT_EQ(ours.iso.has_value(), tool.contains("ISO"));
    if (ours.iso) {
      EXPECT_EQ(*ours.iso, *number("ISO"));
    }
    // The first entry spells out std::pair because the list takes its element type from it; the
    // bare braces after it could not supply one.
    for (auto [got, key] : {std::pair{ours.aperture, "FNumber"},
                            {ours.focal_length, "FocalLength"},
                            {ours.gps_lat, "GPSLatitude"},
                            {ours.gps_lon, "GPSLongitude"}}) {
      SCOPED_TRACE(key);
      const auto want = number(key);
      ASSERT_EQ(got.has_value(), want.has_value());
      if (got) {
        // The tolerance allows for coordinates stored as degrees, minutes and seconds: 60.1699 is
        // written as 60, 10 and 11.64, and each reader turns that back into a decimal by itself.
        EXPECT_NEAR(*got, *want, 1e-6);
      }
    }
  }
}

}  // namespace
}  // namespace sorvi::media
