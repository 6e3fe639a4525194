/*
 * Checks the .xmp file written beside a media file: its name, the packet made for a new one, and
 * what becomes of one that already exists. An empty sidecar or one holding exactly our own form of
 * packet is replaced, other readable XMP has the keywords merged in, and anything else is refused
 * with its bytes unchanged. Results are mostly read back through exiftool, an independent reader,
 * so the tests do not rest on the writer's own view of the format. Exact bytes are compared where
 * replacement or refusal has to be proved.
 */
#include "core/media/xmp_sidecar.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json_codec.h"
#include "core/media/media_fixtures.h"

namespace sorvi::media {
namespace {

using namespace testing;

// The sidecar's keywords, rating, title, city and history actions as exiftool reads
// them; an absent tag is null.
Json read_back(const std::filesystem::path& sidecar) {
  // With -j exiftool prints an array holding one object per file, hence at(0); -struct keeps each
  // history entry as an object instead of flattening its fields into separate tags.
  const Json tags = Json::parse(run_ok({kExiftool, "-j", "-struct", "-XMP-dc:Subject",
                                        "-XMP-xmp:Rating", "-XMP-dc:Title", "-XMP-photoshop:City",
                                        "-XMP-xmpMM:History", sidecar.string()}))
                        .at(0);
  const auto tag = [&](const char* name) { return tags.contains(name) ? tags.at(name) : Json(); };
  Json subjects = tag("Subject");
  // Exiftool prints a list of one item as a plain string, so "new" is wrapped to ["new"] and
  // callers can always compare arrays.
  if (subjects.is_string()) subjects = Json::array({subjects});
  return Json{{"subjects", subjects},         {"rating", tag("Rating")},
              {"title", tag("Title")},         {"city", tag("City")},
              {"history", tag("History")}};
}

// Only the last dot of the file name counts: archive.tar.gz loses just .gz, the dot in the folder
// v1.0 is ignored, and the leading dot of .hidden does not start an extension. A trailing dot, as
// in "photo.", is replaced and not doubled.
TEST(XmpSidecar, IsNamedAfterTheMediaFileWithItsExtensionReplaced) {
  const struct {
    const char* media;
    const char* sidecar;
  } cases[] = {
      {"/lib/photo.jpg", "/lib/photo.xmp"},
      {"/lib/photo.CR2", "/lib/photo.xmp"},
      {"/lib/README", "/lib/README.xmp"},
      {"/lib/archive.tar.gz", "/lib/archive.tar.xmp"},
      {"/lib/.hidden", "/lib/.hidden.xmp"},
      {"/lib/.hidden.jpg", "/lib/.hidden.xmp"},
      {"/lib/v1.0/clip", "/lib/v1.0/clip.xmp"},
      {"/lib/photo.", "/lib/photo.xmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xmp_sidecar_path(c.media), c.sidecar) << c.media;
  }
}

// Nothing is trimmed, dropped or joined here: the empty keyword gets an empty item, and " Tom &
// Jerry " stays beside "Tom & Jerry". Dropping empty and repeated keywords belongs to merging, as
// the next test shows.
TEST(XmpSidecar, ANewPacketHoldsTheKeywordsAsGivenEscapedForXml) {
  EXPECT_EQ(new_xmp_sidecar_packet(std::vector<std::string>{"Tom & Jerry", "a<b>", R"("q" 'x')",
                                                            "", " Tom & Jerry "}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
            "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "    <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
            "      <dc:subject><rdf:Bag><rdf:li>Tom &amp; Jerry</rdf:li><rdf:li>a&lt;b&gt;</rdf:li>"
            "<rdf:li>&quot;q&quot; 'x'</rdf:li><rdf:li></rdf:li><rdf:li> Tom &amp; Jerry </rdf:li>"
            "</rdf:Bag></dc:subject>\n"
            "    </rdf:Description>\n"
            "  </rdf:RDF>\n"
            "</x:xmpmeta>");
  EXPECT_NE(new_xmp_sidecar_packet({}).find("<rdf:Bag></rdf:Bag>"), std::string::npos);
}

// Another program's sidecar keeps every property through any number of writes; the
// keywords join its own, each once, after them.
TEST(XmpSidecar, KeywordsAreMergedIntoAnotherProgramsSidecar) {
  ScratchDir dir;
  const std::filesystem::path photo = dir / "photo.jpg";
  const std::filesystem::path sidecar = dir / "photo.xmp";
  make_picture(photo, {"-size", "8x8", "xc:red"});
  // The -o option makes exiftool write the tags to a new sidecar and leave the photo itself
  // unchanged.
  run_ok({kExiftool, "-q", "-o", sidecar.string(), "-XMP-dc:Subject=alpha",
          "-XMP-dc:Subject=Tom & Jerry", "-XMP-xmp:Rating=4", "-XMP-dc:Title=Harbour at dusk",
          "-XMP-photoshop:City=Oslo", "-XMP-xmpMM:History={Action=saved,When=2020:01:01}",
          photo.string()});
  // Taken before the first write, so rating, title, city and history are later compared with what
  // exiftool itself reported; only the subjects are edited by hand.
  Json expected = read_back(sidecar);

  // Of the four keywords only one is added: "Tom & Jerry" is already in the sidecar, the empty one
  // is dropped, and the second "beach" repeats the first.
  ASSERT_TRUE(write_xmp_sidecar(photo, std::vector<std::string>{"beach", "Tom & Jerry", "", "beach"}));
  expected["subjects"] = {"alpha", "Tom & Jerry", "beach"};
  EXPECT_EQ(read_back(sidecar), expected);

  // The second write starts from a file this code has written, and must still merge: taking it for
  // our own packet would lose the other program's properties.
  ASSERT_TRUE(write_xmp_sidecar(photo, std::vector<std::string>{"a<b"}));
  expected["subjects"].push_back("a<b");
  EXPECT_EQ(read_back(sidecar), expected);

  // Nothing else is left in the folder: the temporary files were renamed into place.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // The order of directory_iterator is unspecified, so the names are sorted before they are
  // compared.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"photo.jpg", "photo.xmp"}));
}

TEST(XmpSidecar, WhatIsReplacedAndWhatIsMerged) {
  const std::vector<std::string> keywords{"new"};
  // An escaped character and an empty item are included because our packet must be recognised with
  // both in it. Its old keywords are then gone, not merged.
  const std::string own = new_xmp_sidecar_packet(std::vector<std::string>{"old & gone", ""});
  const std::string lone_subject =
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
      R"(<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
      R"(<dc:subject>solo</dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>)";
  // Empty subjects mark a case that must be refused. The altered packet takes its offset from own,
  // which is valid because both packets are identical up to the first <rdf:li>; skipping those 8
  // characters lands on the keyword "x", which becomes the element <b/>.
  const struct {
    const char* name;
    std::string existing;
    std::vector<std::string> subjects;  // as exiftool reads them afterwards
    bool own_bytes;                     // the new file is exactly the new packet
  } cases[] = {
      {"an empty file", "", {"new"}, true},
      {"our own packet", own, {"new"}, true},
      {"our packet with an element inside an item",
       new_xmp_sidecar_packet(std::vector<std::string>{"x"}).replace(
           own.find("<rdf:li>") + 8, 1, "<b/>"),
       {},
       false},
      {"a lone keyword written as text", lone_subject, {"solo", "new"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // No photo.jpg is created: the media path serves to name the sidecar, and the write succeeds
    // without the media file.
    write_file(dir / "photo.xmp", c.existing);
    const Status written = write_xmp_sidecar(dir / "photo.jpg", keywords);
    if (c.subjects.empty()) {
      // Not XMP the toolkit can read: refused, and the file stays as it was.
      ASSERT_FALSE(written);
      EXPECT_EQ(read_file(dir / "photo.xmp"), c.existing);
      continue;
    }
    ASSERT_TRUE(written) << written.error().full_text();
    EXPECT_EQ(read_back(dir / "photo.xmp").at("subjects"), Json(c.subjects));
    // Equality is itself compared with own_bytes, so a merged case also fails if its file turns
    // out to be the bare new packet.
    EXPECT_EQ(read_file(dir / "photo.xmp") == new_xmp_sidecar_packet(keywords), c.own_bytes);
  }
}

TEST(XmpSidecar, ASidecarThatIsNotXmpIsLeftUntouched) {
  // Plain text, well-formed XML that is not XMP, a packet cut inside its namespace, and binary
  // data. The last needs the explicit length 10, since its fifth byte is zero and would otherwise
  // end the string.
  const std::vector<std::string> texts{"not xml at all", "<foo/>", "<x:xmpmeta xmlns:x=\"adobe:ns",
                                       std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10)};
  for (const std::string& garbage : texts) {
    ScratchDir dir;
    write_file(dir / "photo.xmp", garbage);
    const Status written = write_xmp_sidecar(dir / "photo.jpg", std::vector<std::string>{"x"});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().plain_text(),
              (dir / "photo.xmp").string() + " is not an XMP file; it was left unchanged");
    EXPECT_EQ(read_file(dir / "photo.xmp"), garbage);
  }
}

// Here the message carries no path, unlike the one for a file that is not XMP.
TEST(XmpSidecar, AFileFailureIsTheSystemsMessageAlone) {
  ScratchDir dir;
  const Status no_folder =
      write_xmp_sidecar(dir / "gone" / "photo.jpg", std::vector<std::string>{"x"});
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().plain_text(), "No such file or directory (os error 2)");

  // A folder in the sidecar's place makes the failure come from the file system, before there is
  // any content to judge as XMP or not.
  std::filesystem::create_directory(dir / "photo.xmp");
  const Status folder = write_xmp_sidecar(dir / "photo.jpg", std::vector<std::string>{"x"});
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().plain_text(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace sorvi::media
