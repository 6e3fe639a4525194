#pragma once
// Helpers for driving handlers through the dispatcher over a fresh catalogue: media
// rows written straight into the catalogue, and answers checked as the front end sees
// them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatch_harness.h"
#include "base/json_codec.h"
#include "core/db/media_store.h"
#include "records/media_item.h"

namespace sorvi::testing {

// A valid photo record at `path`; tests set the fields they need.
inline MediaItem photo_at(std::string path) {
  MediaItem item;
  item.file_name = path.substr(path.rfind('/') + 1);
  item.file_path = std::move(path);
  item.media_type = "photo";
  return item;
}

// Writes the record into the harness's catalogue; its new id.
inline std::int64_t add_media(DispatchHarness& harness, const MediaItem& item) {
  auto catalog = harness.state->db->lock();
  if (!catalog) throw std::runtime_error(catalog.error().full_text());
  Result<std::int64_t> id = db::upsert_media_item(**catalog, item);
  if (!id) throw std::runtime_error(id.error().full_text());
  return *id;
}

// Runs SQL on the harness's catalogue; fails the test on an error.
inline void run_sql(DispatchHarness& harness, std::string_view sql) {
  auto catalog = harness.state->db->lock();
  ASSERT_TRUE(catalog);
  const Status done = (*catalog)->lock()->exec(sql);
  ASSERT_TRUE(done) << done.error().full_text() << "\n" << sql;
}

// The answer of a call that must succeed.
inline std::string answer(DispatchHarness& harness, std::string_view command,
                          std::string_view arguments = "{}") {
  const app::Reply reply = harness.call(command, arguments);
  EXPECT_TRUE(reply.ok) << command << " " << arguments << ": " << reply.body;
  return reply.body;
}

// The rejection text of a call that must fail.
inline std::string rejection(DispatchHarness& harness, std::string_view command,
                             std::string_view arguments = "{}") {
  const app::Reply reply = harness.call(command, arguments);
  EXPECT_FALSE(reply.ok) << command << " " << arguments << " answered " << reply.body;
  return reply.body;
}

// The rejection text of a call that must fail, and the code beside it.
inline std::pair<std::string, std::string> coded_rejection(DispatchHarness& harness,
                                                           std::string_view command,
                                                           std::string_view arguments = "{}") {
  const app::Reply reply = harness.call(command, arguments);
  EXPECT_FALSE(reply.ok) << command << " " << arguments << " answered " << reply.body;
  return {reply.body, reply.code};
}

// The "id" of each object of a JSON array answer, in order.
inline std::vector<std::int64_t> ids_of(std::string_view json_array) {
  std::vector<std::int64_t> ids;
  for (const Json& item : Json::parse(json_array)) ids.push_back(item.at("id").get<std::int64_t>());
  return ids;
}

}  // namespace sorvi::testing
