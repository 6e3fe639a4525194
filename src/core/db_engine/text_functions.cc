#include "core/db_engine/text_functions.h"

#include <sqlite3.h>

#include <string>

#include "base/text.h"

namespace sorvi::db {

namespace {

// No exception may leave this callback.
void fold_sql(sqlite3_context* context, int, sqlite3_value** arguments) noexcept {
  try {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const std::string folded =
        to_lower(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
  } catch (...) {
    sqlite3_result_error_nomem(context);
  }
}

}  // namespace

Status register_text_functions(Connection& connection) {
  const int code = sqlite3_create_function_v2(
      connection.handle(), kFoldFunction.data(), 1,
      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, &fold_sql, nullptr, nullptr,
      nullptr);
  if (code != SQLITE_OK) return fail("register {}: {}", kFoldFunction, sqlite3_errstr(code));
  return {};
}

}  // namespace sorvi::db
