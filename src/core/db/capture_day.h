#pragma once
// The calendar day of a media item as the library filter compares it: what SQLite's
// date() gives of the capture time, or of the file time when the capture time is
// missing or blank. Internal to sorvi::db.
//
// The filter's day and the index that serves it are one expression, so the index is
// used. date() reads the text "now" (in any letter case) as the present moment; a
// stored "now" would give a different day on every read, and SQLite refuses such a
// value in an index ("non-deterministic use of date() in an index"), which would make
// every write of that row fail. A stored "now" is no capture time: it has no day here.

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace sorvi::db {

inline constexpr std::string_view kCaptureDaySql =
    "date(CASE WHEN lower(COALESCE(NULLIF(TRIM(captured_at), ''), modified_at)) = 'now' "
    "THEN NULL ELSE COALESCE(NULLIF(TRIM(captured_at), ''), modified_at) END)";

// The capture time, or with the fallback of the calendar views the file time when the
// capture time is missing or blank: the sort column of a day read with the fallback.
inline constexpr std::string_view kCaptureOrModified =
    "COALESCE(NULLIF(TRIM(captured_at), ''), modified_at)";

// The calendar views' day of an item (calendar_queries.h) is kCaptureDaySql, the very
// expression of the capture-day index, so that a day, a range of days and the first and
// last day are read from the index instead of computing a date for every row. With the
// fallback that is SQLite's date() of the capture time, or of the file time when the
// capture time is missing or blank. Without it only a capture time the metadata gave
// counts: this condition keeps out the items whose day would come from the file time (no
// capture time, a blank one, or one that is only the file's time, dated_by_file_time in
// media_store.h) and those whose capture time begins with a blank, which date() does not
// read (trailing blanks it reads). What is left has the day date() gives of the capture
// time.
inline constexpr std::string_view kDatedByCaptureSql =
    "captured_at IS NOT NULL AND substr(captured_at, 1, 1) NOT IN ('', ' ') AND "
    "dated_by_file_time IS NOT 1";

// The calendar's conditions of an item having a day at all, each beginning " AND ":
// empty with the fallback.
inline std::string calendar_day_present_sql(bool use_mtime_fallback) {
  return use_mtime_fallback ? std::string() : fmt::format(" AND {}", kDatedByCaptureSql);
}

// The items whose metadata gave no capture time: dated by their file's time, or by
// nothing at all.
inline constexpr std::string_view kUndatedByMetadataSql =
    "(dated_by_file_time = 1 OR captured_at IS NULL OR TRIM(captured_at) = '')";

// The capture month of an item as the library grid groups it: the first seven
// characters of the capture time as stored ("2024-05"), or kUndatedMonth when the time
// is missing or shorter. The month index is over this very expression, so queries that
// compare or group by it read the index.
inline constexpr std::string_view kUndatedMonth = "0000-00";
inline constexpr std::string_view kCaptureMonthSql =
    "(CASE WHEN captured_at IS NULL OR length(captured_at) < 7 THEN '0000-00' "
    "ELSE substr(captured_at, 1, 7) END)";

}  // namespace sorvi::db
