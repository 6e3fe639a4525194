/*
 * Builds little-endian EXIF blocks in memory and wraps them in a bare JPEG stream. The entry
 * makers turn values into a tag, type, count and raw bytes; exif_jpeg then lays the directories
 * out one after another in a single growing string. Each directory's offset is the string's size
 * just before it is appended, so links are patched first and the directory follows.
 */
#include "core/media/media_fixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace sorvi::media::testing {


namespace {

void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
// Overwrites four bytes already in the string, so at + 4 must not pass its end.
void set32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kRational = 5;
constexpr std::uint16_t kSRational = 10;

// Appends one IFD at the end of `tiff` (offsets count from the TIFF header) with its
// out-of-line values after it; returns the position of its next-IFD link.
std::size_t append_ifd(std::string& tiff, std::vector<ExifEntry> entries) {
  // TIFF wants entries in ascending tag order. The vector is a copy, so the caller's order stays
  // as it was.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
  const std::size_t start = tiff.size();
  // Entry count, 12 bytes per entry, then the link: two entries at offset 8 put the first
  // out-of-line value at 8 + 2 + 24 + 4 = 38.
  const std::size_t data_start = start + 2 + 12 * entries.size() + 4;
  std::string data;
  put16(tiff, static_cast<std::uint16_t>(entries.size()));
  for (const ExifEntry& e : entries) {
    put16(tiff, e.tag);
    put16(tiff, e.type);
    put32(tiff, e.count);
    // A value of up to four bytes sits in the entry itself, padded with zeros at the end; a longer
    // one leaves its offset there.
    if (e.data.size() <= 4) {
      std::string inline_value = e.data;
      inline_value.resize(4, '\0');
      tiff += inline_value;
    } else {
      put32(tiff, static_cast<std::uint32_t>(data_start + data.size()));
      data += e.data;
      // Keeps the next value, and the next directory, on an even offset.
      if (data.size() % 2) data += '\0';
    }
  }
  const std::size_t link = tiff.size();
  put32(tiff, 0);
  tiff += data;
  return link;
}

}  // namespace

ExifEntry ascii(std::uint16_t tag, std::string_view text) {
  // The count includes the NUL: "abc" gives 4 and still fits inline.
  std::string data(text);
  data += '\0';
  return {tag, kAscii, static_cast<std::uint32_t>(data.size()), data};
}

ExifEntry ascii_raw(std::uint16_t tag, std::string_view bytes) {
  return {tag, kAscii, static_cast<std::uint32_t>(bytes.size()), std::string(bytes)};
}

ExifEntry shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values) {
  std::string data;
  for (auto v : values) put16(data, v);
  return {tag, kShort, static_cast<std::uint32_t>(values.size()), data};
}

ExifEntry longs(std::uint16_t tag, std::initializer_list<std::uint32_t> values) {
  std::string data;
  for (auto v : values) put32(data, v);
  return {tag, kLong, static_cast<std::uint32_t>(values.size()), data};
}

ExifEntry rationals(std::uint16_t tag,
                    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values) {
  std::string data;
  for (auto [n, d] : values) {
    put32(data, n);
    put32(data, d);
  }
  return {tag, kRational, static_cast<std::uint32_t>(values.size()), data};
}

ExifEntry srationals(std::uint16_t tag,
                     std::initializer_list<std::pair<std::int32_t, std::int32_t>> values) {
  std::string data;
  for (auto [n, d] : values) {
    put32(data, static_cast<std::uint32_t>(n));
    put32(data, static_cast<std::uint32_t>(d));
  }
  return {tag, kSRational, static_cast<std::uint32_t>(values.size()), data};
}

std::string exif_jpeg(const ExifBlock& block) {
  std::string tiff = "II";
  put16(tiff, 42);
  put32(tiff, 8);

  // IFD0 carries links to the sub-IFDs; their offsets are patched once known.
  std::vector<ExifEntry> ifd0 = block.ifd0;
  // The zero holds the place of the offset; one long is stored inline, so patching it moves
  // nothing.
  if (!block.exif.empty()) ifd0.push_back(longs(0x8769, {0}));
  if (!block.gps.empty()) ifd0.push_back(longs(0x8825, {0}));
  const std::size_t ifd0_start = tiff.size();
  const std::size_t ifd0_link = append_ifd(tiff, ifd0);

  // Repeats the sort append_ifd did on its own copy, so that index i here matches the i-th entry
  // written.
  std::sort(ifd0.begin(), ifd0.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
  const auto patch_pointer = [&](std::uint16_t tag) {
    for (std::size_t i = 0; i < ifd0.size(); ++i) {
      // Skips the count, the earlier entries and this one's tag, type and count: entry 1 of a
      // directory at 8 has its value at 8 + 2 + 12 + 8 = 30.
      if (ifd0[i].tag == tag)
        set32(tiff, ifd0_start + 2 + 12 * i + 8, static_cast<std::uint32_t>(tiff.size()));
    }
  };
  if (!block.exif.empty()) {
    patch_pointer(0x8769);
    append_ifd(tiff, block.exif);
  }
  if (!block.gps.empty()) {
    patch_pointer(0x8825);
    append_ifd(tiff, block.gps);
  }
  if (!block.ifd1.empty()) {
    // IFD1 is reached through IFD0's next link, which otherwise stays 0 and ends the chain.
    set32(tiff, ifd0_link, static_cast<std::uint32_t>(tiff.size()));
    append_ifd(tiff, block.ifd1);
  }

  // The explicit length keeps both NULs, which a plain C string would lose.
  std::string app1 = std::string("Exif\0\0", 6) + tiff;
  std::string jpeg = "\xff\xd8\xff\xe1";
  // Big-endian, unlike the TIFF data; the length counts its own two bytes but not the marker, so
  // app1 may hold at most 65533 bytes.
  jpeg += static_cast<char>(((app1.size() + 2) >> 8) & 0xff);
  jpeg += static_cast<char>((app1.size() + 2) & 0xff);
  jpeg += app1;
  jpeg += "\xff\xd9";
  return jpeg;
}

}  // namespace sorvi::media::testing
