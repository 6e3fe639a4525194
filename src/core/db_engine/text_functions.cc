#include "core/db_engine/text_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A LIKE pattern made ready once per statement: the pattern up to its first NUL (as
// LIKE reads it), and its runs of plain ASCII characters, lower-cased, longest first,
// each of which every text the pattern matches holds in some case. Only ASCII runs:
// LIKE compares other characters as they decode, and two byte sequences (an invalid
// one and U+FFFD) can decode alike, while an ASCII character decodes from its own byte
// alone.
struct PreparedLike {
  std::string pattern;
  std::vector<std::string> runs;
};

PreparedLike prepare_like(const char* text) {
  PreparedLike prepared{text, {}};
  const std::string_view pattern = prepared.pattern;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= pattern.size(); ++i) {
    const bool plain = i < pattern.size() && pattern[i] != '%' && pattern[i] != '_' &&
                       static_cast<unsigned char>(pattern[i]) < 0x80;
    if (plain) continue;
    if (i > start) {
      std::string run(pattern.substr(start, i - start));
      for (char& c : run) c = ascii_lower(c);
      prepared.runs.push_back(std::move(run));
    }
    start = i + 1;
  }
  std::ranges::stable_sort(prepared.runs, std::ranges::greater{},
                           [](const std::string& run) { return run.size(); });
  return prepared;
}

// True when `text` holds `run` (lower-cased) with its ASCII letters in any case.
bool holds_run(std::string_view text, std::string_view run) {
  if (text.size() < run.size()) return false;
  const char first = run.front();
  for (std::size_t i = 0; i + run.size() <= text.size(); ++i) {
    if (ascii_lower(text[i]) != first) continue;
    std::size_t k = 1;
    while (k < run.size() && ascii_lower(text[i + k]) == run[k]) ++k;
    if (k == run.size()) return true;
  }
  return false;
}

// A quick test that rejects most texts the pattern cannot match, before LIKE's own.
bool may_match(std::string_view text, const PreparedLike& prepared) {
  return std::ranges::all_of(prepared.runs,
                             [&](const std::string& run) { return holds_run(text, run); });
}

void texts_like_sql(sqlite3_context* context, int count, sqlite3_value** arguments) noexcept {
  try {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    // The statement's pattern is prepared on its first row and kept with the statement.
    const auto* prepared = static_cast<const PreparedLike*>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<PreparedLike> made;
    if (!prepared) {
      const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
      if (!pattern) return sqlite3_result_error_nomem(context);
      if (sqlite3_value_bytes(arguments[0]) >
          sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        return sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
      }
      made = std::make_unique<PreparedLike>(prepare_like(pattern));
      prepared = made.get();
    }
    bool matched = false;
    for (int i = 1; i < count && !matched; ++i) {
      if (sqlite3_value_type(arguments[i]) == SQLITE_NULL) continue;
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[i]));
      if (!text) return sqlite3_result_error_nomem(context);
      const std::string_view bytes(text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[i])));
      matched = may_match(bytes, *prepared) &&
                sqlite3_strlike(prepared->pattern.c_str(), text, 0) == 0;
    }
    sqlite3_result_int(context, matched ? 1 : 0);
    // Last: SQLite may free what it is handed before this returns.
    if (made) {
      sqlite3_set_auxdata(context, 0, made.release(),
                          [](void* data) { delete static_cast<PreparedLike*>(data); });
    }
  } catch (...) {
    sqlite3_result_error_nomem(context);
  }
}

struct SqlFunction {
  std::string_view name;
  int arguments;  // -1: any number
  void (*body)(sqlite3_context*, int, sqlite3_value**);
};

}  // namespace

Status register_text_functions(Connection& connection) {
  for (const SqlFunction& function : {SqlFunction{kFoldFunction, 1, &fold_sql},
                                      SqlFunction{kTextsLikeFunction, -1, &texts_like_sql}}) {
    const int code = sqlite3_create_function_v2(
        connection.handle(), function.name.data(), function.arguments,
        SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, function.body, nullptr,
        nullptr, nullptr);
    if (code != SQLITE_OK) return fail("register {}: {}", function.name, sqlite3_errstr(code));
  }
  return {};
}

}  // namespace sorvi::db
