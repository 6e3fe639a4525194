#include "core/db/settings.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/number_text.h"
#include "base/text.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

using S = AppSettings;

// How a stored text becomes a field's value.
enum class Rule {
  kBoolean,    // exactly "true", else false
  kAnyText,    // the text as stored
  kThreshold,  // a finite decimal number, clamped to the match thresholds
  kDetectionScore,  // a finite decimal number, clamped to the detection scores
  kNonBlank,   // the text as stored, unless blank
  kMapMode,    // "auto", "flat" or "globe"
  kTextList,   // a JSON array of texts
};

using Member = std::variant<bool S::*, std::string S::*, double S::*, std::vector<std::string> S::*>;

struct StoredField {
  std::string_view key;
  Member member;
  Rule rule;
};

// Load and store order.
const StoredField kStoredFields[] = {
    {"onboarding_done", &S::onboarding_done, Rule::kBoolean},
    {"performance_mode", &S::performance_mode, Rule::kAnyText},
    {"theme", &S::theme, Rule::kAnyText},
    {"language", &S::language, Rule::kAnyText},
    {"face_match_threshold", &S::face_match_threshold, Rule::kThreshold},
    {"face_min_detection_score", &S::face_min_detection_score, Rule::kDetectionScore},
    {"calendar_use_mtime_fallback", &S::calendar_use_mtime_fallback, Rule::kBoolean},
    {"place_names_online_lookup", &S::place_names_online_lookup, Rule::kBoolean},
    {"local_photo_scanning", &S::local_photo_scanning, Rule::kBoolean},
    {"face_grouping_enabled", &S::face_grouping_enabled, Rule::kBoolean},
    {"scene_analysis_enabled", &S::scene_analysis_enabled, Rule::kBoolean},
    {"advanced_tools", &S::advanced_tools, Rule::kBoolean},
    {"consumer_simple_mode", &S::consumer_simple_mode, Rule::kBoolean},
    {"eula_accepted", &S::eula_accepted, Rule::kBoolean},
    {"file_watcher_enabled", &S::file_watcher_enabled, Rule::kBoolean},
    {"separate_utility_captures", &S::separate_utility_captures, Rule::kBoolean},
    {"region", &S::region, Rule::kNonBlank},
    {"date_format", &S::date_format, Rule::kNonBlank},
    {"places_map_mode", &S::places_map_mode, Rule::kMapMode},
    {"paused_library_roots", &S::paused_library_roots, Rule::kTextList},
};

// Applies a stored text to the field by its rule; an unreadable text changes nothing.
void apply(AppSettings& settings, const StoredField& field, const std::string& text) {
  switch (field.rule) {
    case Rule::kBoolean:
      settings.*std::get<bool S::*>(field.member) = text == "true";
      return;
    case Rule::kAnyText:
      settings.*std::get<std::string S::*>(field.member) = text;
      return;
    case Rule::kThreshold:
    case Rule::kDetectionScore: {
      // "nan" and "inf" read as numbers but are no threshold.
      const std::optional<double> value = parse_decimal(text);
      if (!value || !std::isfinite(*value)) return;
      settings.*std::get<double S::*>(field.member) =
          field.rule == Rule::kThreshold
              ? std::clamp(*value, kMinFaceMatchThreshold, kMaxFaceMatchThreshold)
              : std::clamp(*value, kMinFaceDetectionScore, kMaxFaceDetectionScore);
      return;
    }
    case Rule::kNonBlank:
      if (!is_blank(text)) settings.*std::get<std::string S::*>(field.member) = text;
      return;
    case Rule::kMapMode:
      if (text == "auto" || text == "flat" || text == "globe") {
        settings.*std::get<std::string S::*>(field.member) = text;
      }
      return;
    case Rule::kTextList:
      if (Result<std::vector<std::string>> list = read_json_text<std::vector<std::string>>(text)) {
        settings.*std::get<std::vector<std::string> S::*>(field.member) = std::move(*list);
      }
      return;
  }
}

std::string stored_text(const AppSettings& settings, const StoredField& field) {
  return std::visit(
      [&](auto member) -> std::string {
        const auto& value = settings.*member;
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, bool>) {
          return value ? "true" : "false";
        } else if constexpr (std::is_same_v<Value, double>) {
          return plain_number_text(value);
        } else if constexpr (std::is_same_v<Value, std::string>) {
          return value;
        } else {
          return to_json_text(value);
        }
      },
      field.member);
}

}  // namespace

AppSettings default_settings() { return AppSettings{}; }

Result<std::optional<std::string>> get_setting(CatalogDb& db, std::string_view key) {
  auto connection = db.lock();
  Result<Statement> select = connection->query("SELECT value FROM settings WHERE key = ?1", key);
  if (!select) return fail(std::move(select.error()));
  return first_row(*select, text_row);
}

AppSettings load_settings(CatalogDb& db) {
  AppSettings settings = default_settings();
  for (const StoredField& field : kStoredFields) {
    // A key that cannot be read keeps its default, like a key that has no row.
    Result<std::optional<std::string>> text = get_setting(db, field.key);
    if (text && *text) apply(settings, field, **text);
  }
  return settings;
}

namespace {

Status put_setting_locked(Connection& connection, std::string_view key, std::string_view value) {
  return connection.execute(
      "INSERT INTO settings (key, value) VALUES (?1, ?2)\n"
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      key, value);
}

}  // namespace

Status put_setting(CatalogDb& db, std::string_view key, std::string_view value) {
  return put_setting_locked(*db.lock(), key, value);
}

Status store_settings(CatalogDb& db, const AppSettings& settings) {
  auto connection = db.lock();
  // One transaction: a save that fails half-way leaves the settings as they were, never
  // a mixture of old and new.
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  for (const StoredField& field : kStoredFields) {
    Status put = put_setting_locked(*connection, field.key, stored_text(settings, field));
    if (!put) return put;
  }
  return transaction->commit();
}

}  // namespace sorvi::db
