#pragma once
// Lists of ids or keys bound one parameter each, as "IN (?,?,...)". A statement binds
// at most kMaxBoundParameters values, so longer lists are run in chunks; the lists are
// first sorted without repeats, as one IN list would match each row once anyway.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// The values sorted, repeats removed.
template <class T>
std::vector<T> distinct_sorted(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Consecutive chunks of at most `size` values.
template <class T>
std::vector<std::span<const T>> chunks_of(const std::vector<T>& values,
                                          std::size_t size = kMaxBoundParameters) {
  std::vector<std::span<const T>> chunks;
  for (std::size_t at = 0; at < values.size(); at += size) {
    chunks.emplace_back(values.data() + at, std::min(size, values.size() - at));
  }
  return chunks;
}

// "?,?,?" with one mark per value.
std::string placeholders(std::size_t count);

// The ids as one JSON array text, for a list of any length bound as a single value and
// read back with "SELECT value FROM json_each(?n)".
std::string json_id_array(std::span<const std::int64_t> ids);

// Prepares the statement (built per call, so not cached) and binds the values at
// parameters 1 to n.
template <class T>
Result<Statement> prepare_with_list(Connection& connection, const std::string& sql,
                                    std::span<const T> values) {
  Result<Statement> statement = connection.prepare(sql);
  if (!statement) return statement;
  int index = 0;
  for (const T& value : values) {
    if (Status bound = statement->bind(++index, value); !bound) {
      return std::unexpected(std::move(bound.error()));
    }
  }
  return statement;
}

}  // namespace sorvi::db
