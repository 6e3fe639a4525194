#pragma once
// The event of the file operations:
//   "file-operation-warning"  {"text"}: a part of an operation's work on the catalogue
//                             could not be done now and is done later; one sentence for
//                             the user. The operation itself answered what it did.

#include <string>
#include <string_view>

#include "base/json_codec.h"

namespace sorvi::commands {

inline constexpr std::string_view kFileOperationWarningEvent = "file-operation-warning";

struct FileOperationWarning {
  std::string text;
};

}  // namespace sorvi::commands

namespace sorvi {

template <>
struct JsonRecord<commands::FileOperationWarning> {
  static constexpr std::string_view kName = "FileOperationWarning";
  static constexpr auto kFields =
      std::make_tuple(field("text", &commands::FileOperationWarning::text));
};

}  // namespace sorvi
