/*
 * Checks the packed asset tables from look-up to decoding. The fixture table is compared with the
 * folder it was packed from, then used for request resolution and for empty and corrupt data. The
 * table linked into the program is checked for its start page and for entries that decode to their
 * recorded sizes. Content types are tested on paths alone, without a table.
 */
#include "config/embedded_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sorvi::config {

// Packed by the build from the fixture folder written in tests/config/CMakeLists.txt.
const AssetTable& fixture_assets();

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so the comparison with the decoded asset is
// exact.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(EmbeddedAssets, EveryFixtureFileDecodesToItsExactBytes) {
  const fs::path root = SORVI_ASSET_FIXTURE_DIR;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Table keys start with a slash and use forward slashes, so `assets/app.css` under the root is
    // looked up as `/assets/app.css`.
    const std::string key = "/" + entry.path().lexically_relative(root).generic_string();
    SCOPED_TRACE(key);
    const std::optional<Asset> asset = fixture_assets().find(key);
    ASSERT_TRUE(asset.has_value());
    const Result<std::string> bytes = decode_asset(*asset);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().full_text();
    EXPECT_EQ(*bytes, read_file(entry.path()));
  }
  // The loop proves that no file is missing from the table; equal counts prove that the table
  // holds nothing extra.
  EXPECT_EQ(fixture_assets().entries().size(), files);
  // The large repetitive file is stored compressed.
  const auto big = fixture_assets().find("/globe/cities.geojson");
  ASSERT_TRUE(big.has_value());
  // The stored stream must be under one hundredth of the decoded size: 1,000,000 bytes would have
  // to fit in fewer than 10,000.
  EXPECT_LT(big->brotli.size() * 100, big->decoded_size);
}

TEST(EmbeddedAssets, RequestsFollowTheServingOrder) {
  struct Case {
    const char* request;
    const char* answered_by;
  };
  // A path can match as it stands, without its trailing slash, with `.html` added or with
  // `/index.html` added. `/about` thus gives `/about.html`, and `/docs` gives `/docs/index.html`.
  const Case cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/assets/app.css", "/assets/app.css"},
      {"/assets/app.css/", "/assets/app.css"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/flat/päivä.json", "/flat/päivä.json"},
      {"/globe/glyphs/Noto Sans Regular/0-255.pbf", "/globe/glyphs/Noto Sans Regular/0-255.pbf"},
      // Missing files, a near-miss key and a tile the table lacks answer the page.
      {"/assets/app.cs", "/index.html"},
      {"/globe/cities-tiles/5/0/0.pbf", "/index.html"},
      {"/library/2024", "/index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const std::optional<Asset> asset = resolve_asset_request(fixture_assets(), c.request);
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->path, c.answered_by);
  }
}

TEST(EmbeddedAssets, EmptyFilesAndCorruptStreams) {
  const auto empty = fixture_assets().find("/assets/empty.js");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(decode_asset(*empty).value(), "");

  // This changes a copy of the entry, so the shared table stays intact for other tests.
  Asset corrupt = *fixture_assets().find("/about.html");
  const std::string garbage = "not a brotli stream";
  corrupt.brotli = garbage;
  EXPECT_FALSE(decode_asset(corrupt).has_value());
}

TEST(EmbeddedAssets, TheLinkedInFrontEndHasItsPage) {
  const AssetTable& table = embedded_assets();
  const std::optional<Asset> page = resolve_asset_request(table, "/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->path, "/index.html");
  EXPECT_NE(decode_asset(*page).value().find("<div id=\"root\""), std::string::npos);
  for (const AssetIndexEntry& entry : table.entries()) {
    SCOPED_TRACE(entry.path);
    EXPECT_EQ(decode_asset(*table.find(entry.path)).value().size(), entry.decoded_size);
  }
}

TEST(EmbeddedAssets, ContentTypesFollowTheExtension) {
  // The extension is matched regardless of case, as `.PNG` shows, and a dot in a folder name does
  // not count as one.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-CX8ektj3.css", "text/css; charset=utf-8"},
      {"/assets/index-wKVcK2TT.js", "text/javascript; charset=utf-8"},
      {"/globe/imagery/5/2/23.webp", "image/webp"},
      {"/globe/cities-tiles/0/0/0.pbf", "application/x-protobuf"},
      {"/flat/admin1.geojson", "application/geo+json"},
      {"/sorvi-logo.PNG", "image/png"},
      {"/globe/glyphs/LICENSE", "application/octet-stream"},
      {"/a.dir/noextension", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) {
    EXPECT_EQ(asset_content_type(path), type) << path;
  }
}

}  // namespace
}  // namespace sorvi::config
