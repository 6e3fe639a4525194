// Face, people and tag commands that write many rows: all of a command's writes or none
// of them, whatever row refuses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "commands/catalog_access.h"
#include "commands/command_answer.h"
#include "records/people_records.h"

namespace sorvi::commands {
namespace {

using testing::add_media;
using testing::answer;
using testing::DispatchHarness;
using testing::photo_at;
using testing::rejection;
using testing::run_sql;

constexpr int kFaces = 2000;

// A library of four photos with 2000 faces, ten of them Bo's, and manual links.
class Library {
 public:
  Library() {
    for (int m = 1; m <= 4; ++m) add_media(harness_, photo_at(fmt::format("/lib/{}.jpg", m)));
    run_sql(harness_,
            "INSERT INTO people (id, display_name) VALUES (1, 'ANN'), (2, 'Bo');"
            "INSERT INTO media_people (media_item_id, person_id) VALUES (1, 2), (2, 2), (3, 1);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO face_instances (id, media_item_id, bbox_json, embedding, person_id, "
            "match_confidence) SELECT i, 1 + i % 4, '[0,0,9,9]', x'00000000', "
            "CASE WHEN i <= 10 THEN 2 END, NULL FROM n;"
            "UPDATE media_items SET face_count = 500;");
  }

  DispatchHarness& harness() { return harness_; }

  // Everything these commands may write.
  std::string catalogue() {
    const auto one = [&](std::string_view query) {
      auto catalog = harness_.state->db->lock();
      auto connection = (*catalog)->lock();
      Result<db::Statement> statement = connection->prepare(query);
      if (!statement || !statement->step().value_or(false)) return std::string("(none)");
      return statement->column_text(0).value_or("(null)");
    };
    return one("SELECT group_concat(id || ':' || display_name, ' ') FROM people") + "\n" +
           one("SELECT group_concat(media_item_id || '-' || person_id, ' ') FROM (SELECT * FROM "
               "media_people ORDER BY 1, 2)") +
           "\n" +
           one("SELECT group_concat(COALESCE(person_id, '_') || '/' || COUNT, ' ') FROM (SELECT "
               "person_id, COUNT(*) AS COUNT FROM face_instances GROUP BY person_id)") +
           "\n" + one("SELECT group_concat(face_count) FROM media_items") + "\n" +
           one("SELECT group_concat(media_id || ':' || tag_value) FROM tags");
  }

 private:
  DispatchHarness harness_;
};

// Regression: each row was its own commit, so a failure half-way answered an error but
// left the rows before it written (999 of 2,000 faces renamed).
TEST(BulkWrites, ACommandThatFailsPartWayLeavesTheCatalogueAsItWas) {
  std::vector<int> all(kFaces);
  for (int i = 0; i < kFaces; ++i) all[i] = i + 1;
  const std::string every_face = fmt::format("{}", fmt::join(all, ","));
  struct Case {
    const char* name;
    const char* refusal;  // a trigger that refuses one of the command's rows
    const char* command;
    std::string arguments;
    const char* after;  // the catalogue after the command ran without the refusal
  };
  const Case cases[] = {
      {"naming a group", "BEFORE UPDATE ON face_instances WHEN NEW.id = 1000",
       "face_assign_name_bulk",
       fmt::format(R"({{"faceInstanceIds":[{}],"displayName":"Dora"}})", every_face),
       "1:ANN 2:Bo 3:Dora\n1-2 2-2 3-1\n3/2000\n500,500,500,500\n(null)"},
      {"merging two people", "BEFORE DELETE ON media_people WHEN OLD.media_item_id = 2",
       "face_merge_people", R"({"keepId":1,"removeId":2})",
       "1:ANN\n1-1 2-1 3-1\n_/1990 1/10\n500,500,500,500\n(null)"},
      {"a rename that merges", "BEFORE DELETE ON people WHEN OLD.id = 2",
       "face_reassign_person_display_name", R"({"personId":2,"displayName":"ann"})",
       "1:ANN\n1-1 2-1 3-1\n_/1990 1/10\n500,500,500,500\n(null)"},
      {"deleting a group", "BEFORE DELETE ON face_instances WHEN OLD.id = 1999",
       "face_delete_unnamed_cluster", fmt::format(R"({{"faceInstanceIds":[{}]}})", every_face),
       "1:ANN 2:Bo\n1-2 2-2 3-1\n(null)\n0,0,0,0\n(null)"},
      {"hiding a person", "BEFORE DELETE ON people WHEN OLD.id = 2", "face_delete_person",
       R"({"personId":2})", "1:ANN\n3-1\n_/2000\n500,500,500,500\n(null)"},
      {"naming one face", "BEFORE UPDATE ON face_instances WHEN NEW.id = 17", "face_assign_name",
       R"({"faceInstanceId":17,"displayName":"Eve"})",
       "1:ANN 2:Bo 3:Eve\n1-2 2-2 3-1\n_/1989 2/10 3/1\n500,500,500,500\n(null)"},
      {"tagging a selection", "BEFORE INSERT ON tags WHEN NEW.media_id = 3",
       "add_sorvi_user_tag_batch_cmd", R"({"mediaIds":[1,2,3,4],"tagValue":"trip"})",
       "1:ANN 2:Bo\n1-2 2-2 3-1\n_/1990 2/10\n500,500,500,500\n1:trip,2:trip,3:trip,4:trip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Library library;
    const std::string before = library.catalogue();
    run_sql(library.harness(),
            fmt::format("CREATE TRIGGER refuse {} BEGIN SELECT RAISE(ABORT, 'refused'); END",
                        c.refusal));
    EXPECT_EQ(rejection(library.harness(), c.command, c.arguments), "refused");
    EXPECT_EQ(library.catalogue(), before);
    // Without the refusal the same command does all of its work.
    run_sql(library.harness(), "DROP TRIGGER refuse");
    answer(library.harness(), c.command, c.arguments);
    EXPECT_EQ(library.catalogue(), c.after);
  }
}

// Ids without a row stand for items archived or removed while they were selected.
TEST(BulkWrites, ABatchTagSkipsItemsThatHaveItOrAreGone) {
  Library library;
  DispatchHarness& harness = library.harness();
  EXPECT_EQ(answer(harness, "add_sorvi_user_tag_cmd", R"({"mediaId":2,"tagValue":"Trip"})"), "1");
  EXPECT_EQ(answer(harness, "add_sorvi_user_tag_batch_cmd",
                   R"({"mediaIds":[3,2,3,1],"tagValue":" trip "})"),
            "2");
  EXPECT_EQ(answer(harness, "add_sorvi_user_tag_batch_cmd",
                   R"({"mediaIds":[4,404],"tagValue":"party"})"),
            "1");
  EXPECT_EQ(
      rejection(harness, "add_sorvi_user_tag_batch_cmd", R"({"mediaIds":[4],"tagValue":" "})"),
      "Tag cannot be empty");
  const std::string catalogue = library.catalogue();
  EXPECT_EQ(catalogue.substr(catalogue.rfind('\n') + 1), "2:Trip,1:trip,3:trip,4:party");
}

// The people screen's wall at once: none before a first grouping; the overview itself,
// as remembered, when nothing changed since; the kept groups without a face that came
// since, until the overview groups it.
// Whether the whole people overview is remembered for the catalogue as it is now.
bool overview_remembered(const DispatchHarness& h) {
  Result<std::optional<std::uint64_t>> generation = remembering_generation(*h.state);
  if (!generation || !*generation) {
    ADD_FAILURE() << "the harness remembers nothing";
    return false;
  }
  return h.state->memo
      ->finished<WrittenAnswer<std::vector<TrombinoscopeRow>>>("face_list_trombinoscope all",
                                                               **generation)
      .has_value();
}

TEST(KeptPeopleWall, ShowsTheKeptGroupsUntilTheOverviewGroupsWhatCame) {
  using Tiles = std::vector<std::vector<std::int64_t>>;
  DispatchHarness h;
  add_media(h, photo_at("/lib/1.jpg"));
  // Two directions of two floats each, as stored.
  constexpr std::string_view kRight = "0000803F00000000", kUp = "000000000000803F";
  const auto add_face = [&](std::string_view vector) {
    run_sql(h, fmt::format("INSERT INTO face_instances (media_item_id, bbox_json, embedding) "
                           "VALUES (1, '[0,0,9,9]', x'{}')",
                           vector));
  };
  const auto wall = [&] { return Json::parse(answer(h, "face_list_trombinoscope_kept", "{}")); };
  const auto overview = [&] { return answer(h, "face_list_trombinoscope", "{}"); };
  const auto tiles = [](const Json& rows) {
    Tiles out;
    for (const Json& row : rows) {
      out.push_back(row.at("faceInstanceIds").get<std::vector<std::int64_t>>());
    }
    return out;
  };
  add_face(kRight);
  add_face(kRight);
  add_face(kUp);
  EXPECT_TRUE(wall().is_null());

  const std::string first = overview();
  EXPECT_EQ(answer(h, "face_list_trombinoscope_kept", "{}"),
            R"({"rows":)" + first + R"(,"complete":true})");

  add_face(kUp);
  Json shown = wall();
  EXPECT_FALSE(shown.at("complete").get<bool>());
  EXPECT_FALSE(overview_remembered(h));
  EXPECT_EQ(tiles(shown.at("rows")), (Tiles{{1, 2}, {3}}));
  EXPECT_EQ(tiles(Json::parse(overview())), (Tiles{{1, 2}, {3, 4}}));

  // A change that leaves the faces as they were: the kept groups show the whole overview,
  // which is remembered as this state's, so that the overview asked for next (or the
  // wall on the screen's next visit) reads nothing.
  run_sql(h, "INSERT INTO people (display_name) VALUES ('Ann')");
  shown = wall();
  EXPECT_TRUE(shown.at("complete").get<bool>());
  EXPECT_TRUE(overview_remembered(h));
  EXPECT_EQ(shown.at("rows"), Json::parse(overview()));
}

}  // namespace
}  // namespace sorvi::commands
