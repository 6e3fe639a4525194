/*
 * Converts message kinds to and from three exact, case-sensitive words, each direction undoing the
 * other.
 */
#include "platform/native_dialogs.h"

namespace sorvi::platform {

std::optional<MessageKind> message_kind_from_text(std::string_view text) {
  if (text == "info") return MessageKind::kInfo;
  if (text == "warning") return MessageKind::kWarning;
  if (text == "error") return MessageKind::kError;
  return std::nullopt;
}

std::string_view message_kind_text(MessageKind kind) {
  switch (kind) {
    case MessageKind::kInfo:
      return "info";
    case MessageKind::kWarning:
      return "warning";
    case MessageKind::kError:
      return "error";
  }
  // Reached only for a value outside the enumerators, which then reads as info.
  return "info";
}

}  // namespace sorvi::platform
