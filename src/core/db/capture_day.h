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

#include <string_view>

namespace sorvi::db {

inline constexpr std::string_view kCaptureDaySql =
    "date(CASE WHEN lower(COALESCE(NULLIF(TRIM(captured_at), ''), modified_at)) = 'now' "
    "THEN NULL ELSE COALESCE(NULLIF(TRIM(captured_at), ''), modified_at) END)";

}  // namespace sorvi::db
