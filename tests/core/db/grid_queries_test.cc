#include "core/db/grid_queries.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/calendar_queries.h"
#include "core/db_engine/folder_groups.h"
#include "core/db/library_roots.h"
#include "core/db/media_queries.h"
#include "core/db/query_text.h"

namespace sorvi::db {
namespace {

using testing::Ids;
using testing::ids_of;
using testing::photo;

// The month a grid shows an item under, computed apart from the catalogue.
std::string month_of(const MediaItem& item) {
  const std::string text = item.captured_at.value_or("");
  return text.size() >= 7 ? text.substr(0, 7) : "0000-00";
}

// A library with every kind of capture time a grid meets: ordinary months, one month
// busier than a page, a time with a zone offset that date() reads as the day before,
// blank, short and missing times, ties and missing sort values, videos, screenshots,
// and files under two library folders and outside both.
class GridQueries : public testing::CatalogTest {
 protected:
  void SetUp() override {
    for (const char* root : {"/lib/Photos", "/lib/Camera"}) {
      ASSERT_TRUE(add_library_root(db_, root));
    }
    const char* folders[] = {"/lib/Photos/2023/", "/lib/Photos/2024/trip/", "/lib/Camera/",
                             "/elsewhere/dump/", "/lib/Photos/"};
    for (int i = 0; i < 90; ++i) {
      MediaItem item = photo(fmt::format("{}{:03}.jpg", folders[i % 5], (i * 37) % 90));
      if (i % 3 == 0) {
        item.captured_at = fmt::format("2024-05-{:02}T10:00:00", 1 + i % 28);  // the busy month
      } else if (i % 10 == 1) {
        item.captured_at = "2024-06-01T00:30:00+02:00";  // 31 May in UTC
      } else if (i % 10 == 2) {
        item.captured_at = {};
        item.modified_at = "2024-05-03T09:00:00";
      } else if (i % 10 == 4) {
        item.captured_at = i % 20 == 4 ? " " : "2024";  // blank, and too short for a month
      } else {
        item.captured_at = fmt::format("20{:02}-{:02}-03T12:00:00", 20 + i % 4, 1 + i % 12);
      }
      if (i % 4 != 0) item.file_size = 100 * (i % 3);
      if (i % 7 == 0) item.media_type = "video";
      if (i % 9 == 0) item.capture_kind = "screenshot";
      item.thumbnail_path = i % 6 == 0 ? std::optional<std::string>() : fmt::format("/t/{}.jpg", i);
      add(item);
    }
    roots_ = {"/lib/Photos", "/lib/Camera"};
  }

  // The whole scope in list order, from the plain filtered list.
  std::vector<MediaItem> listed(const MediaFilter& filter, const char* key, bool ascending) {
    Result<std::vector<MediaItem>> all = list_media_filtered(db_, 0, 1000, key, ascending, filter);
    EXPECT_TRUE(all);
    return all ? *all : std::vector<MediaItem>{};
  }

  std::vector<std::string> roots_;
};

struct Scopes {
  const char* name;
  MediaFilter filter;
};

std::vector<Scopes> filters() {
  MediaFilter personal;
  personal.exclude_capture_kinds = {"screenshot", "document", "reference"};
  MediaFilter videos;
  videos.media_type = "video";
  MediaFilter may;
  may.captured_after = "2024-05-01";
  may.captured_before = "2024-05-31";
  return {{"everything", {}}, {"personal", personal}, {"videos", videos}, {"may", may}};
}

// Every month's pages, read in pieces of any size, are the items of that month in the
// order of the plain list; the counts are the months' sizes and their videos.
TEST_F(GridQueries, MonthPagesAreTheListSplitByMonth) {
  for (const Scopes& scope : filters()) {
    for (const char* key : {"captured_at", "name", "size"}) {
      for (const bool ascending : {false, true}) {
        SCOPED_TRACE(fmt::format("{} {} {}", scope.name, key, ascending));
        std::map<std::string, std::vector<MediaItem>> model;
        for (const MediaItem& item : listed(scope.filter, key, ascending)) {
          model[month_of(item)].push_back(item);
        }
        Result<std::vector<MediaMonthCount>> months = media_month_counts(db_, {scope.filter});
        ASSERT_TRUE(months) << months.error().full_text();
        ASSERT_EQ(months->size(), model.size());
        for (const MediaMonthCount& month : *months) {
          SCOPED_TRACE(month.month);
          const std::vector<MediaItem>& items = model[month.month];
          EXPECT_EQ(month.count, static_cast<std::int64_t>(items.size()));
          EXPECT_EQ(month.videos,
                    std::ranges::count(items, std::string("video"), &MediaItem::media_type));
          for (const std::int64_t page : {1, 4, 100}) {
            Ids read;
            for (std::int64_t offset = 0; offset < month.count + page; offset += page) {
              const Ids part = ids_of(list_media_month_page(db_, {scope.filter}, month.month, key,
                                                            ascending, offset, page));
              read.insert(read.end(), part.begin(), part.end());
            }
            Ids expected;
            for (const MediaItem& item : items) expected.push_back(item.id);
            EXPECT_EQ(read, expected) << "pages of " << page;
          }
        }
      }
    }
  }
}

// The first months of a scope are the whole count's months in the grid's order (the
// undated last), each counted alike, cut after the first month that reaches the items
// asked for or the rows allowed; complete only when none is left out.
TEST_F(GridQueries, FirstMonthsAreTheWholeCountsFirstMonths) {
  MediaScope personal{filters()[1].filter};
  MediaScope pattern;
  pattern.search = MediaSearch{.text = "0_.jpg"};
  MediaScope word;
  word.search = MediaSearch{.text = "08.j"};
  MediaScope folder;
  folder.folder = "Photos / 2024";
  MediaScope nothing;
  nothing.search = MediaSearch{.text = "no such name"};
  const std::vector<std::pair<const char*, MediaScope>> scopes = {
      {"everything", {}}, {"personal", personal}, {"pattern", pattern},
      {"word", word},     {"folder", folder},     {"nothing", nothing}};
  for (const auto& [name, scope] : scopes) {
    Result<std::vector<MediaMonthCount>> whole = media_month_counts(db_, scope);
    ASSERT_TRUE(whole) << whole.error().full_text();
    for (const bool oldest_first : {false, true}) {
      std::vector<MediaMonthCount> ordered = *whole;
      std::ranges::sort(ordered, [&](const MediaMonthCount& a, const MediaMonthCount& b) {
        const bool a_undated = a.month == "0000-00";
        const bool b_undated = b.month == "0000-00";
        if (a_undated != b_undated) return b_undated;
        return oldest_first ? a.month < b.month : a.month > b.month;
      });
      for (const std::int64_t at_least : {0, 5, 30, 1000}) {
        for (const std::int64_t budget : {1, 20, 1'000'000}) {
          SCOPED_TRACE(fmt::format("{} oldest first {} at least {} budget {}", name, oldest_first,
                                   at_least, budget));
          Result<MediaFirstMonths> first =
              media_first_months(db_, scope, oldest_first, at_least, budget);
          ASSERT_TRUE(first) << first.error().full_text();
          ASSERT_LE(first->months.size(), ordered.size());
          std::int64_t items = 0;
          for (std::size_t i = 0; i < first->months.size(); ++i) {
            EXPECT_EQ(first->months[i].month, ordered[i].month);
            EXPECT_EQ(first->months[i].count, ordered[i].count);
            EXPECT_EQ(first->months[i].videos, ordered[i].videos);
            // Each month but the last was short of what was asked for.
            if (budget > 90 && i + 1 < first->months.size()) {
              EXPECT_LT(items + first->months[i].count, std::max<std::int64_t>(at_least, 1));
            }
            items += first->months[i].count;
          }
          if (first->complete) {
            EXPECT_EQ(first->months.size(), ordered.size());
          }
          // Every month looked at when neither the items nor the rows ran out.
          if (budget > 90) {
            const std::int64_t wanted = std::max<std::int64_t>(at_least, 1);
            EXPECT_TRUE(first->complete || items >= wanted);
          }
          if (budget == 1) {
            EXPECT_LE(first->months.size(), 1u);
          }
        }
      }
    }
  }
}

TEST_F(GridQueries, PagesClampTheirWindowAndKnowNoOtherMonths) {
  Result<std::vector<MediaItem>> first =
      list_media_month_page(db_, {}, "2024-05", "name", true, -3, 0);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_FALSE(first->front().transcript);
  EXPECT_EQ(ids_of(list_media_month_page(db_, {}, "2024-05", "name", true, 1000, 10)), Ids{});
  EXPECT_EQ(ids_of(list_media_month_page(db_, {}, "1999-01", "name", true, 0, 10)), Ids{});
  // The undated month holds missing, blank and short capture times alike.
  Ids undated;
  for (const MediaItem& item : listed({}, "name", true)) {
    if (month_of(item) == "0000-00") undated.push_back(item.id);
  }
  EXPECT_EQ(undated.size(), 12u);
  EXPECT_EQ(ids_of(list_media_month_page(db_, {}, "0000-00", "name", true, 0, 100)), undated);
}

// A folder group narrows months, pages and ids to the files the folders view groups
// under that label; a day narrows them to what the calendar lists for the day.
TEST_F(GridQueries, FolderAndDayScopesMatchTheirOwnRules) {
  const std::vector<std::string> prefixes = folder_prefixes(roots_);
  for (const char* folder : {"Photos / 2024", "Camera / 074.jpg", "dump", "Photos / 058.jpg"}) {
    SCOPED_TRACE(folder);
    MediaScope scope;
    scope.folder = folder;
    Ids expected;
    for (const MediaItem& item : listed({}, "captured_at", false)) {
      if (folder_group_label(item.file_path, prefixes) == folder) expected.push_back(item.id);
    }
    std::ranges::sort(expected);
    EXPECT_FALSE(expected.empty());
    Result<std::vector<std::int64_t>> ids = list_media_ids(db_, scope);
    ASSERT_TRUE(ids) << ids.error().full_text();
    EXPECT_EQ(*ids, expected);
    Result<std::vector<MediaMonthCount>> months = media_month_counts(db_, scope);
    ASSERT_TRUE(months);
    std::int64_t total = 0;
    for (const MediaMonthCount& month : *months) total += month.count;
    EXPECT_EQ(total, static_cast<std::int64_t>(expected.size()));
  }
  for (const bool fallback : {false, true}) {
    SCOPED_TRACE(fallback);
    MediaScope day;
    day.day = "2024-05-31";
    day.use_mtime_fallback = fallback;
    Result<std::vector<MediaItem>> listed_day = list_media_for_calendar_date(
        db_, "2024-05-31", "captured_at", false, 1000, 0, {}, fallback);
    ASSERT_TRUE(listed_day);
    Ids expected = ids_of(listed_day);
    std::ranges::sort(expected);
    EXPECT_EQ(*list_media_ids(db_, day), expected);
    // The offset time is on 31 May in UTC but groups under June by its own text.
    Result<std::vector<MediaMonthCount>> months = media_month_counts(db_, day);
    ASSERT_TRUE(months);
    ASSERT_FALSE(months->empty());
    EXPECT_EQ(months->back().month, "2024-06");
  }
}

// The time screen listed a month's items dated only by their file's time while its
// calendar, without the fallback, left them out of the month's counts.
TEST_F(GridQueries, TheTimeScreensMonthListsWhatTheCalendarCounts) {
  sql("UPDATE media_items SET dated_by_file_time = 1 WHERE id % 4 = 0");
  for (const bool fallback : {false, true}) {
    SCOPED_TRACE(fallback);
    MediaScope month;
    month.filter.captured_after = "2024-05-01";
    month.filter.captured_before = "2024-05-31";
    month.use_mtime_fallback = fallback;
    month.calendar_dates = true;
    std::int64_t counted = 0;
    Result<std::vector<CalendarDayCount>> days =
        calendar_range_counts(db_, "2024-05-01", "2024-06-01", {}, fallback);
    ASSERT_TRUE(days);
    for (const CalendarDayCount& day : *days) counted += day.count;
    Result<std::vector<std::int64_t>> ids = list_media_ids(db_, month);
    ASSERT_TRUE(ids) << ids.error().full_text();
    EXPECT_EQ(static_cast<std::int64_t>(ids->size()), counted);
    EXPECT_EQ(std::ranges::any_of(*ids, [](std::int64_t id) { return id % 4 == 0; }), fallback);
  }
}

TEST_F(GridQueries, FolderGroupsCountAndShowTheirFirstItems) {
  for (const Scopes& scope : filters()) {
    for (const char* key : {"captured_at", "name", "size"}) {
      for (const bool ascending : {false, true}) {
        SCOPED_TRACE(fmt::format("{} {} {}", scope.name, key, ascending));
        std::map<std::string, MediaFolderGroup> model;
        const std::vector<std::string> prefixes = folder_prefixes(roots_);
        for (const MediaItem& item : listed(scope.filter, key, ascending)) {
          MediaFolderGroup& group = model[folder_group_label(item.file_path, prefixes)];
          group.count += 1;
          if (group.thumbnails.size() < 4) group.thumbnails.push_back(item.thumbnail_path);
        }
        Result<std::vector<MediaFolderGroup>> groups =
            media_folder_groups(db_, scope.filter, key, ascending);
        ASSERT_TRUE(groups) << groups.error().full_text();
        ASSERT_EQ(groups->size(), model.size());
        for (const MediaFolderGroup& group : *groups) {
          SCOPED_TRACE(group.label);
          ASSERT_TRUE(model.contains(group.label));
          EXPECT_EQ(group.count, model[group.label].count);
          EXPECT_EQ(group.thumbnails, model[group.label].thumbnails);
        }
        // A page of named groups holds each whole, as the whole count does; a group of
        // files outside the library folders ("dump") is left to the whole count.
        Result<std::vector<MediaFolderGroup>> page = media_folder_groups_named(
            db_, scope.filter, key, ascending, {"Photos / 2024", "Camera / 007.jpg", "dump", "Photos / none"});
        ASSERT_TRUE(page) << page.error().full_text();
        std::map<std::string, MediaFolderGroup> paged;
        for (const MediaFolderGroup& group : *page) paged[group.label] = group;
        for (const char* label : {"Photos / 2024", "Camera / 007.jpg"}) {
          SCOPED_TRACE(label);
          ASSERT_EQ(paged.contains(label), model.contains(label));
          if (!model.contains(label)) continue;
          EXPECT_EQ(paged[label].count, model[label].count);
          EXPECT_EQ(paged[label].thumbnails, model[label].thumbnails);
        }
        EXPECT_EQ(paged.size(), model.contains("Photos / 2024") + model.contains("Camera / 007.jpg"));
      }
    }
    Result<std::vector<std::string>> labels = media_folder_labels(db_, scope.filter);
    ASSERT_TRUE(labels) << labels.error().full_text();
    std::vector<std::string> expected;
    for (const MediaItem& item : listed(scope.filter, "name", true)) {
      expected.push_back(folder_group_label(item.file_path, folder_prefixes(roots_)));
    }
    std::ranges::sort(expected);
    expected.erase(std::ranges::unique(expected).begin(), expected.end());
    std::ranges::sort(*labels);
    EXPECT_EQ(*labels, expected) << scope.name;
  }
}

TEST_F(GridQueries, MonthCountsAndPagesReadTheMonthIndex) {
  MediaScope personal{filters()[1].filter};
  EXPECT_NE(plan(media_month_counts_query(personal, "")).find("COVERING INDEX idx_media_month"),
            std::string::npos);
  EXPECT_NE(plan(media_month_page_query(personal, "", "2024-05", "captured_at", false, 0, 10))
                .find("idx_media_month (<expr>=?)"),
            std::string::npos);
  // The time screen's page of a month looked up the row of every entry of the month to
  // test its day, then sorted them all: its entries are ranked in the index's order,
  // ties on the capture time alone sorted, and the ranking stops after the page.
  MediaScope days = personal;
  days.filter.captured_after = "2024-05-01";
  days.filter.captured_before = "2024-05-31";
  days.calendar_dates = true;
  for (const bool ascending : {false, true}) {
    const std::string ranked =
        plan(media_month_page_query(days, "", "2024-05", "captured_at", ascending, 0, 10));
    EXPECT_NE(ranked.find("RIGHT PART OF ORDER BY"), std::string::npos) << ranked;
  }
  // A search's page looked up every match of its text (a tenth of the library for a
  // common word) to find the month's few: the planner's choice once its statistics
  // tell of a million items.
  sql("ANALYZE; DELETE FROM sqlite_stat1 WHERE tbl = 'media_items'; INSERT INTO sqlite_stat1 "
      "VALUES ('media_items', 'idx_media_month', '1000000 4167 1 1 1'), ('media_items', "
      "'sqlite_autoindex_media_items_1', '1000000 1'); ANALYZE sqlite_schema;");
  MediaScope search = personal;
  search.search = MediaSearch{.text = "beach"};
  EXPECT_NE(plan(media_month_page_query(search, "", "2024-05", "captured_at", false, 0, 10))
                .find("idx_media_month (<expr>=?)"),
            std::string::npos);
  // A search's months looked up every match's row, a tenth of the library for a common
  // word: the id index holds what they need.
  const std::string months = plan(media_month_counts_query({.search = search.search}, ""));
  EXPECT_NE(months.find("COVERING INDEX idx_media_id_month"), std::string::npos) << months;
  // A pattern the index cannot narrow ("IMG_12") read every item's texts again for each
  // page: a month's rows look up their own.
  search.search = MediaSearch{.text = "IMG_12"};
  const std::string page = plan(media_month_page_query(search, "", "2024-05", "captured_at", false, 0, 10));
  EXPECT_NE(page.find("idx_media_month (<expr>=?)"), std::string::npos) << page;
  EXPECT_EQ(page.find("SCAN media_search_text"), std::string::npos) << page;
  // A condition the month index does not hold was tested by fetching the rows one by
  // one in month order, seconds at a million items: such rows are found by their own
  // index or read in the table's order, then grouped.
  for (MediaFilter filter : {MediaFilter{.place_country = "France"},
                             MediaFilter{.user_tag = "beach"}, MediaFilter{.smart_label = "beach"}}) {
    filter.exclude_capture_kinds = personal.filter.exclude_capture_kinds;
    const std::string steps = plan(media_month_counts_query(MediaScope{filter}, ""));
    EXPECT_EQ(steps.find("idx_media_month"), std::string::npos) << steps;
  }
}

// A folder of the folders view is read as ranges of the path index, not found by
// testing every row of the library; the ranges must still hold every file the rule
// groups under the label, and no other: names that sort beside the folder's, a library
// folder inside another, two library folders of one name, empty segments.
class FolderRanges : public testing::CatalogTest {};

TEST_F(FolderRanges, FindEveryFileTheRuleGroupsAndNoOther) {
  const std::vector<std::string> roots = {"/lib/Photos", "/other/Photos/", "/lib/Photos/2024"};
  for (const std::string& root : roots) ASSERT_TRUE(add_library_root(db_, root));
  const char* paths[] = {
      "/lib/Photos/2023/a.jpg",      "/lib/Photos/2023/deep/b.jpg", "/lib/Photos/2023",
      "/lib/Photos/2023-extra/c.jpg", "/lib/Photos/20230/d.jpg",    "/lib/Photos/2023.jpg",
      "/lib/Photos//2023/e.jpg",     "/other/Photos/2023/f.jpg",   "/lib/Photos/2024/trip/g.jpg",
      "/lib/Photos/2024/h.jpg",      "/elsewhere/2023/i.jpg",      "/lib/PHOTOS/2023/j.jpg",
      "k.jpg",
  };
  for (const char* path : paths) add(photo(path));
  const std::vector<std::string> prefixes = folder_prefixes(roots);
  std::map<std::string, Ids> model;
  const Result<std::vector<MediaItem>> all = list_media_filtered(db_, 0, 100, "name", true, {});
  ASSERT_TRUE(all);
  for (const MediaItem& item : *all) {
    model[folder_group_label(item.file_path, prefixes)].push_back(item.id);
  }
  ASSERT_EQ(model["Photos / 2023"].size(), 5u);  // two library folders of one name
  for (auto& [label, ids] : model) {
    SCOPED_TRACE(label);
    std::ranges::sort(ids);
    MediaScope scope;
    scope.folder = label;
    EXPECT_EQ(list_media_ids(db_, scope), ids);
    Result<std::vector<MediaMonthCount>> months = media_month_counts(db_, scope);
    ASSERT_TRUE(months);
    ASSERT_EQ(months->size(), 1u);
    EXPECT_EQ(months->front().count, static_cast<std::int64_t>(ids.size()));
    EXPECT_EQ(ids_of(list_media_month_page(db_, scope, "0000-00", "name", true, 0, 100)).size(),
              ids.size());
  }
  // The walk from group to group names every group once, stepping over a folder's
  // range only where no other library folder lies within it; a page of all of them
  // counts each group of a library folder whole.
  Result<std::vector<std::string>> labels = media_folder_labels(db_, {});
  ASSERT_TRUE(labels) << labels.error().full_text();
  std::ranges::sort(*labels);
  std::vector<std::string> expected;
  for (const auto& [label, _] : model) expected.push_back(label);
  EXPECT_EQ(*labels, expected);
  Result<std::vector<MediaFolderGroup>> page = media_folder_groups_named(db_, {}, "name", true, *labels);
  ASSERT_TRUE(page) << page.error().full_text();
  std::map<std::string, std::int64_t> counted;
  for (const MediaFolderGroup& group : *page) counted[group.label] = group.count;
  for (const auto& [label, ids] : model) {
    SCOPED_TRACE(label);
    if (folder_path_ranges(label, prefixes).ranges.empty()) {
      EXPECT_FALSE(counted.contains(label));
    } else {
      EXPECT_EQ(counted[label], static_cast<std::int64_t>(ids.size()));
    }
  }
  MediaScope day;
  day.folder = "Photos / 2023";
  EXPECT_NE(plan(media_month_counts_query(day, folder_roots_json(roots))).find("(file_path>? AND file_path<?)"),
            std::string::npos);
}

// A library folder named before the one it lies in takes the files below it, in the
// middle of a group of the outer one: the walk from group to group must not step over
// them.
TEST_F(FolderRanges, TheWalkOfLabelsFindsAFolderInsideAnotherNamedFirst) {
  for (const char* root : {"/lib/Photos/2024/trip", "/lib/Photos"}) ASSERT_TRUE(add_library_root(db_, root));
  for (const char* path : {"/lib/Photos/2024/h.jpg", "/lib/Photos/2024/trip/g.jpg", "/lib/Photos/2024/z.jpg"}) {
    add(photo(path));
  }
  Result<std::vector<std::string>> labels = media_folder_labels(db_, {});
  ASSERT_TRUE(labels) << labels.error().full_text();
  std::ranges::sort(*labels);
  EXPECT_EQ(*labels, (std::vector<std::string>{"Photos / 2024", "trip / g.jpg"}));
}

}  // namespace
}  // namespace sorvi::db
