#include "core/media/xmp_sidecar.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "base/text.h"
#include "core/media/media_runtime.h"
#include "core/media/xml_escape.h"
#include "core/system/atomic_file.h"
#include "core/system/file_bytes.h"

namespace sorvi::media {

namespace {

constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view kSubjectKey = "Xmp.dc.subject";

// The XMP properties of a sidecar's text; fails when the text is not XMP.
Result<Exiv2::XmpData> parse_xmp(std::string_view text) {
  ensure_media_runtime();
  Exiv2::XmpData data;
  try {
    if (Exiv2::XmpParser::decode(data, std::string(text)) == 0) return data;
  } catch (const Exiv2::AnyError&) {
    // Reported below like any other text the toolkit cannot read.
  }
  return fail("not an XMP packet");
}

// The items of the dc:subject property, in order; none when it is absent.
std::vector<std::string> subject_items(const Exiv2::XmpData& data) {
  std::vector<std::string> items;
  const auto subject = data.findKey(Exiv2::XmpKey(std::string(kSubjectKey)));
  if (subject == data.end()) return items;
  const Exiv2::Value& value = subject->value();
  if (const auto* array = dynamic_cast<const Exiv2::XmpArrayValue*>(&value)) {
    for (long i = 0; i < array->count(); ++i) items.push_back(array->toString(i));
  } else if (std::string text = value.toString(); !text.empty()) {
    // Some programs write a lone keyword as plain text; it stays as the first item.
    items.push_back(std::move(text));
  }
  return items;
}

// The properties with the keywords added to the dc:subject bag, serialised.
Result<std::string> serialise_with_keywords(Exiv2::XmpData data,
                                            std::span<const std::string> keywords) {
  std::vector<std::string> items = subject_items(data);
  for (const std::string& keyword : keywords) {
    // The toolkit keeps no empty array item, so an empty keyword is not added.
    if (!keyword.empty() && std::ranges::find(items, keyword) == items.end()) {
      items.push_back(keyword);
    }
  }
  Exiv2::XmpArrayValue bag(Exiv2::xmpBag);
  for (const std::string& item : items) bag.read(item);
  const Exiv2::XmpKey key{std::string(kSubjectKey)};
  if (auto subject = data.findKey(key); subject != data.end()) data.erase(subject);
  data.add(key, &bag);

  std::string packet;
  try {
    if (Exiv2::XmpParser::encode(packet, data, Exiv2::XmpParser::omitPacketWrapper) != 0) {
      return fail("serialise XMP");
    }
  } catch (const Exiv2::AnyError& error) {
    return fail("serialise XMP: {}", error.what());
  }
  return std::string(kXmlDeclaration) + "\n" + packet;
}

// An operating-system failure as the bare message of the system's error.
AppError system_error_alone(const AppError& error) {
  const std::vector<std::string> causes = error.causes();
  return AppError(causes.empty() ? error.plain_text() : causes.back());
}

}  // namespace

bool is_new_xmp_sidecar_packet(std::string_view text) {
  const std::string empty = new_xmp_sidecar_packet({});
  const std::size_t items_at = empty.find("</rdf:Bag>");
  const std::string_view head = std::string_view(empty).substr(0, items_at);
  const std::string_view tail = std::string_view(empty).substr(items_at);
  if (text.size() < empty.size() || !text.starts_with(head) || !text.ends_with(tail)) {
    return false;
  }
  std::string_view items = text.substr(head.size(), text.size() - empty.size());
  constexpr std::string_view kOpen = "<rdf:li>";
  constexpr std::string_view kClose = "</rdf:li>";
  while (!items.empty()) {
    if (!items.starts_with(kOpen)) return false;
    items.remove_prefix(kOpen.size());
    // Escaped text holds no "<", so the first one must open the closing tag.
    const std::size_t end = items.find('<');
    if (end == std::string_view::npos || items.substr(end, kClose.size()) != kClose) return false;
    items.remove_prefix(end + kClose.size());
  }
  return true;
}

std::filesystem::path xmp_sidecar_path(const std::filesystem::path& media_path) {
  // std::filesystem's extension follows the same rule: a leading dot starts no
  // extension, and a name without one gets the new extension appended.
  return std::filesystem::path(media_path).replace_extension("xmp");
}

std::string new_xmp_sidecar_packet(std::span<const std::string> keywords) {
  std::string items;
  for (const std::string& keyword : keywords) {
    items += "<rdf:li>";
    items += xml_escape(keyword);
    items += "</rdf:li>";
  }
  std::string packet(kXmlDeclaration);
  packet += "\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
  packet += "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  packet += "    <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  packet += "      <dc:subject><rdf:Bag>" + items + "</rdf:Bag></dc:subject>\n";
  packet += "    </rdf:Description>\n";
  packet += "  </rdf:RDF>\n";
  packet += "</x:xmpmeta>";
  return packet;
}

Status write_xmp_sidecar(const std::filesystem::path& media_path,
                         std::span<const std::string> keywords) {
  const std::filesystem::path sidecar = xmp_sidecar_path(media_path);
  Result<std::optional<std::string>> existing = system::read_file_bytes_if_present(sidecar);
  if (!existing) return fail(std::move(existing.error()));

  std::string packet;
  if (!*existing || is_new_xmp_sidecar_packet(**existing)) {
    packet = new_xmp_sidecar_packet(keywords);
  } else {
    Result<Exiv2::XmpData> data = parse_xmp(**existing);
    if (!data) {
      return fail("{} is not an XMP file; it was left unchanged", display_path(sidecar));
    }
    // A sidecar without any property has nothing to keep.
    if (data->empty()) {
      packet = new_xmp_sidecar_packet(keywords);
    } else {
      Result<std::string> merged = serialise_with_keywords(std::move(*data), keywords);
      if (!merged) return fail(std::move(merged.error()));
      packet = std::move(*merged);
    }
  }
  if (Status written = system::write_file_atomically(sidecar, packet); !written) {
    return fail(system_error_alone(written.error()));
  }
  return {};
}

}  // namespace sorvi::media
