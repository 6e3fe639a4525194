/*
 * Escapes in one pass over the input, so the ampersands it writes are not escaped again; text
 * already escaped gains a second layer.
 */
#include "core/media/xml_escape.h"

namespace sorvi::media {

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace sorvi::media
