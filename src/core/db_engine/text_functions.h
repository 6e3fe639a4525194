#pragma once
// Text functions the catalogue's statements call, registered on every connection:
//
//   sorvi_fold(text)   the text lower-cased as the core lower-cases (full Unicode,
//                      base/text.h), where SQL's lower() folds ASCII letters only: two
//                      spellings of one place ("WASHINGTON, USA", "Washington, USA")
//                      compare equal here exactly as the core groups them. NULL stays
//                      NULL.

#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

inline constexpr std::string_view kFoldFunction = "sorvi_fold";

Status register_text_functions(Connection& connection);

}  // namespace sorvi::db
