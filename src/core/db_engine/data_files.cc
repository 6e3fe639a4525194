/*
 * Converts thumbnail paths between whole and folder-relative form, inside SQL and as plain text.
 * Registration works out the folder once per connection and gives each SQL function its own heap
 * copy as user data, which SQLite frees together with the function. The callbacks compare prefixes
 * against that copy and pass on unchanged a text they do not recognise. thumbnail_in_data_folder
 * needs no connection: it judges a path by its last two segments alone.
 */
#include "core/db_engine/data_files.h"

#include <sqlite3.h>

#include <memory>

#include "base/path_text.h"

namespace sorvi::db {

namespace {

// The text call comes before the byte count, since converting the value to UTF-8 may change its
// length. The view points into SQLite's memory, so it must not outlive the callback.
std::string_view value_text(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)))
              : std::string_view();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes before this returns, which lets callers pass a view
// of a temporary string.
void result_text(sqlite3_context* context, std::string_view text) {
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The data folder's text, without a trailing slash; empty for a catalogue in memory.
const std::string& folder_of(sqlite3_context* context) {
  return *static_cast<const std::string*>(sqlite3_user_data(context));
}

// "thumbs/": what a recorded path relative to the data folder begins with.
const std::string& thumbs_prefix() {
  static const std::string prefix = std::string(kThumbsFolderInData) + "/";
  return prefix;
}

// No exception may leave these callbacks.
void data_file_sql(sqlite3_context* context, int, sqlite3_value** arguments) noexcept {
  try {
    // Tested first because value_text would turn NULL into an empty text.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    const std::string_view stored = value_text(arguments[0]);
    const std::string& folder = folder_of(context);
    if (folder.empty() || !stored.starts_with(thumbs_prefix())) return result_text(context, stored);
    result_text(context, folder + "/" + std::string(stored));
  } catch (...) {
    sqlite3_result_error_nomem(context);
  }
}

void stored_data_file_sql(sqlite3_context* context, int, sqlite3_value** arguments) noexcept {
  try {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    const std::string_view whole = value_text(arguments[0]);
    const std::string& folder = folder_of(context);
    // With folder "/data", "/data/thumbs/a.jpg" has its joining slash at index 5 and becomes
    // "thumbs/a.jpg". The slash test keeps "/data2/thumbs/a.jpg" whole, and the length test comes
    // before it so that the index stays in range.
    if (!folder.empty() && whole.size() > folder.size() + 1 && whole.starts_with(folder) &&
        whole[folder.size()] == '/' && whole.substr(folder.size() + 1).starts_with(thumbs_prefix())) {
      return result_text(context, whole.substr(folder.size() + 1));
    }
    result_text(context, whole);
  } catch (...) {
    sqlite3_result_error_nomem(context);
  }
}

Status register_one(Connection& connection, const char* name,
                    void (*body)(sqlite3_context*, int, sqlite3_value**), std::string folder) {
  auto owned = std::make_unique<std::string>(std::move(folder));
  const int code = sqlite3_create_function_v2(
      connection.handle(), name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
      owned.get(), body, nullptr, nullptr,
      [](void* folder) { delete static_cast<std::string*>(folder); });
  // SQLite calls the destructor itself when registering fails.
  (void)owned.release();
  if (code != SQLITE_OK) return fail("register {}: {}", name, sqlite3_errstr(code));
  return {};
}

}  // namespace

// For "/old/thumbs/a.jpg" the last slash is at 11 and the one before it at 4, which leaves the
// folder name "thumbs" and the result "thumbs/a.jpg".
std::optional<std::string> thumbnail_in_data_folder(std::string_view whole) {
  const std::size_t slash = whole.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == whole.size()) return std::nullopt;
  const std::string_view folder = whole.substr(0, slash);
  const std::size_t before = folder.rfind('/');
  const std::string_view folder_name =
      before == std::string_view::npos ? folder : folder.substr(before + 1);
  if (folder_name != kThumbsFolderInData) return std::nullopt;
  return std::string(kThumbsFolderInData) + "/" + std::string(whole.substr(slash + 1));
}

// Trailing slashes are cut from the folder because the callbacks add or look for the joining slash
// themselves.
Status register_data_file_functions(Connection& connection) {
  const std::filesystem::path file = connection.file_path();
  // A catalogue file always lies in the data folder; one in memory has no folder.
  std::string folder = file.empty() ? std::string() : path_text(file.parent_path());
  while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
  if (Status done = register_one(connection, "data_file", &data_file_sql, folder); !done) {
    return done;
  }
  return register_one(connection, "stored_data_file", &stored_data_file_sql, std::move(folder));
}

}  // namespace sorvi::db
