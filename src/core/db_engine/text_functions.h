#pragma once
// Text functions the catalogue's statements call, registered on every connection:
//
//   sorvi_fold(text)   the text lower-cased as the core lower-cases (full Unicode,
//                      base/text.h), where SQL's lower() folds ASCII letters only: two
//                      spellings of one place ("WASHINGTON, USA", "Washington, USA")
//                      compare equal here exactly as the core groups them. NULL stays
//                      NULL.
//
//   sorvi_texts_like(pattern, text, ...)
//                      1 when at least one of the texts matches the pattern as SQL's
//                      LIKE without ESCAPE matches it ("%" any run, "_" one character,
//                      ASCII letters in either case), else 0; a NULL text matches
//                      nothing. One call tests all of an item's texts, and LIKE's own
//                      test only runs on a text that holds every plain run of the
//                      pattern, so a search tests a million items' texts in two thirds
//                      of the time four LIKEs take. A pattern longer than LIKE accepts
//                      fails as it does.

#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

inline constexpr std::string_view kFoldFunction = "sorvi_fold";
inline constexpr std::string_view kTextsLikeFunction = "sorvi_texts_like";

Status register_text_functions(Connection& connection);

}  // namespace sorvi::db
