/*
 * Finds and unpacks web assets that lie as separate Brotli streams in one blob, located through an
 * index of offsets and sizes. A request path goes through resolve_asset_request, which tries
 * several names with find; decode_asset then unpacks the asset found, and asset_content_type
 * derives a content type from a path's extension. The binary search in find needs the index in
 * ascending order of path, the order in which the packer writes it.
 */
#include "config/embedded_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/panic.h"
#include "base/text.h"

namespace sorvi::config {

AssetTable::AssetTable(std::string_view blob, std::span<const AssetIndexEntry> index)
    : blob_(blob), index_(index) {
  for (const AssetIndexEntry& entry : index_) {
    // Compares the size with the room left after the offset, so no sum can wrap round: in a
    // 100-byte blob, offset 90 leaves room for 10 bytes. The first test keeps the subtraction from
    // going below zero.
    if (entry.offset > blob_.size() || entry.size > blob_.size() - entry.offset) {
      panic("embedded asset " + std::string(entry.path) + " lies outside the asset blob");
    }
  }
}

std::optional<Asset> AssetTable::find(std::string_view path) const {
  const auto it =
      std::lower_bound(index_.begin(), index_.end(), path,
                       [](const AssetIndexEntry& e, std::string_view key) { return e.path < key; });
  // lower_bound gives the first entry not less than the path, which may be a different one, so
  // equality is still to be tested.
  if (it == index_.end() || it->path != path) return std::nullopt;
  return Asset{it->path, blob_.substr(it->offset, it->size), it->decoded_size};
}

Result<std::string> decode_asset(const Asset& asset) {
  std::string out(asset.decoded_size, '\0');
  std::size_t decoded = out.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      asset.brotli.size(), reinterpret_cast<const std::uint8_t*>(asset.brotli.data()), &decoded,
      reinterpret_cast<std::uint8_t*>(out.data()));
  // The buffer holds exactly the indexed size: a longer stream makes the decoder fail, and a
  // shorter one is caught by the length comparison.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != out.size()) {
    return fail("decode embedded asset {}: corrupt Brotli stream", asset.path);
  }
  return out;
}

std::optional<Asset> resolve_asset_request(const AssetTable& table, std::string_view path) {
  std::string base(path);
  // "/docs/" is tried as "/docs", "/docs.html" and "/docs/index.html"; "/" becomes empty here and
  // then turns into "/index.html".
  if (base.ends_with('/')) base.pop_back();
  if (base.empty()) base = "/index.html";
  for (const std::string& candidate : {base, base + ".html", base + "/index.html"}) {
    if (std::optional<Asset> asset = table.find(candidate)) return asset;
  }
  // An unmatched path gets the start page instead of an error; the result is empty only when the
  // table has no "/index.html".
  return table.find("/index.html");
}

std::string_view asset_content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes = {{
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"geojson", "application/geo+json"},
      {"map", "application/json"},
      {"txt", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"gif", "image/gif"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"wasm", "application/wasm"},
      {"pbf", "application/x-protobuf"},
      {"webmanifest", "application/manifest+json"},
  }};
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name, so "/v1.2/readme" counts as having no
  // extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string extension = ascii_lower(path.substr(dot + 1));
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

}  // namespace sorvi::config
