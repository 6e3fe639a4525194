#include "core/analysis/memory_buckets.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/text.h"
#include "core/analysis/event_albums.h"
#include "core/analysis/event_rows.h"
#include "core/analysis/media_row.h"
#include "core/analysis/place_label.h"
#include "core/analysis/row_stream.h"
#include "core/analysis/trip_rows.h"
#include "core/analysis/trips.h"
#include "core/db/media_columns.h"
#include "core/db/media_filter_sql.h"
#include "core/db/media_queries.h"
#include "core/db/placed_media.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"
#include "core/db/scene_label_index.h"

namespace sorvi::analysis {

namespace {

using db::BuiltQuery;
using db::Statement;

constexpr std::string_view kUnlabelled = "_general";

// "YYYY-MM-DD" at the start: the capture texts a date range is read from.
bool starts_with_day(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// A bucket's cover candidates: more than its covers, so that those without a picture
// (files that could not be read, whose capture time is their file's, often the newest)
// can give way to the next best that have one (attach_covers). The counts read no
// thumbnail column: the indexes they are read from hold none.
constexpr std::size_t kCoverCandidates = 4 * kMemoryCovers;

// The best few items of a bucket for its covers: the highest score first, then the
// newest capture text (none last), then the lowest id.
class CoverPicks {
 public:
  void offer(double score, const std::optional<std::string>& captured, std::int64_t id) {
    Pick pick{score, captured.value_or(""), id};
    const auto at = std::upper_bound(best_.begin(), best_.end(), pick, before);
    if (static_cast<std::size_t>(at - best_.begin()) >= kCoverCandidates) return;
    best_.insert(at, std::move(pick));
    if (best_.size() > kCoverCandidates) best_.pop_back();
  }

  std::vector<std::int64_t> ids() const {
    std::vector<std::int64_t> ids;
    for (const Pick& pick : best_) ids.push_back(pick.id);
    return ids;
  }

 private:
  struct Pick {
    double score;
    std::string captured;
    std::int64_t id;
  };
  static bool before(const Pick& a, const Pick& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.captured != b.captured) return a.captured > b.captured;
    return a.id < b.id;
  }
  std::vector<Pick> best_;
};

// What one item adds to its bucket.
struct ItemFacts {
  std::int64_t id = 0;
  std::optional<std::string> captured_at;
  bool video = false;
  std::optional<std::int64_t> faces;
  std::optional<std::string> place;
  double cover_score = 0;  // 0 for the buckets whose covers are the newest items
};

// A bucket being counted.
struct Tally {
  MemoryBucketSummary bucket;
  std::map<std::string, std::int64_t> places;
  CoverPicks covers;

  void add(const ItemFacts& item) {
    ++bucket.item_count;
    ++(item.video ? bucket.video_count : bucket.photo_count);
    bucket.face_count += std::max<std::int64_t>(0, item.faces.value_or(0));
    if (item.captured_at && starts_with_day(*item.captured_at)) {
      auto& first = bucket.first_captured_at;
      auto& last = bucket.last_captured_at;
      if (!first || *item.captured_at < *first) first = item.captured_at;
      if (!last || *item.captured_at > *last) last = item.captured_at;
    }
    if (item.place) ++places[*item.place];
    covers.offer(item.cover_score, item.captured_at, item.id);
  }

  // The bucket with its place label (unless it has one) and its cover ids in
  // bucket.media_ids' stead until the covers are read.
  MemoryBucketSummary finish(std::vector<std::int64_t>& cover_ids) {
    if (!bucket.place_label) {
      const std::pair<const std::string, std::int64_t>* best = nullptr;
      for (const auto& entry : places) {
        if (best == nullptr || entry.second > best->second) best = &entry;
      }
      if (best) bucket.place_label = best->first;
    }
    cover_ids = covers.ids();
    return std::move(bucket);
  }
};

// "SELECT {columns} FROM media_items WHERE {condition}" and the filter's conditions,
// whose parameters follow the condition's `bound` values.
BuiltQuery filtered(std::string_view columns, std::string_view condition,
                    std::vector<db::SqlValue> bound, const MediaFilter& filter) {
  db::FilterSql conditions = db::build_media_filter_sql(filter, static_cast<int>(bound.size()) + 1);
  BuiltQuery query{fmt::format("SELECT {} FROM media_items WHERE {}{}", columns, condition,
                               conditions.sql),
                   std::move(bound)};
  for (db::SqlValue& value : conditions.values) query.values.push_back(std::move(value));
  return query;
}

// Items with a city or a country, read from the placed items' index (placed_media.h).
const std::string kNamedPlace = fmt::format(
    "{} AND (place_city IS NOT NULL OR place_country IS NOT NULL)", db::kPlacedMediaSql);

// Columns read by read_facts, in this order.
constexpr std::string_view kFactColumns =
    "id, captured_at, media_type, face_count, place_city, place_country";

Result<ItemFacts> read_facts(const Statement& row) {
  ItemFacts item;
  std::string media_type;
  std::optional<std::string> city, country;
  db::ColumnReader r(row);
  r.read(item.id, &Statement::column_int);
  r.read(item.captured_at, &Statement::column_optional_text);
  r.read(media_type, &Statement::column_text);
  r.read(item.faces, &Statement::column_optional_int);
  r.read(city, &Statement::column_optional_text);
  r.read(country, &Statement::column_optional_text);
  item.video = media_type == "video";
  item.place = place_label(city, country);
  return r.finish(std::move(item));
}

bool has_picture(const MediaItem& item) {
  return item.thumbnail_path && !is_blank(*item.thumbnail_path);
}

// Gives each bucket its covers from its candidates, in pick order: those with a
// picture first, then, when fewer than kMemoryCovers have one, those without.
Status attach_covers(db::CatalogDb& db, std::vector<MemoryBucketSummary>& buckets,
                     const std::vector<std::vector<std::int64_t>>& cover_ids) {
  MediaFilter wanted;
  for (const auto& ids : cover_ids) wanted.id_in.insert(wanted.id_in.end(), ids.begin(), ids.end());
  if (wanted.id_in.empty()) return {};
  const auto count = static_cast<std::int64_t>(wanted.id_in.size());
  Result<std::vector<MediaItem>> items =
      db::list_media_filtered(db, 0, count, "captured_at", false, wanted);
  if (!items) return fail(std::move(items.error()));
  std::unordered_map<std::int64_t, const MediaItem*> by_id;
  for (const MediaItem& item : *items) by_id.emplace(item.id, &item);
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    for (const bool pictured : {true, false}) {
      for (std::int64_t id : cover_ids[i]) {
        const auto found = by_id.find(id);
        if (found == by_id.end() || has_picture(*found->second) != pictured) continue;
        if (buckets[i].covers.size() < kMemoryCovers) buckets[i].covers.push_back(*found->second);
      }
    }
  }
  return {};
}

// The finished buckets of the tallies, in the given order, with their covers.
Result<std::vector<MemoryBucketSummary>> finish_all(db::CatalogDb& db, std::vector<Tally*> tallies) {
  std::vector<MemoryBucketSummary> buckets;
  std::vector<std::vector<std::int64_t>> cover_ids(tallies.size());
  for (std::size_t i = 0; i < tallies.size(); ++i) buckets.push_back(tallies[i]->finish(cover_ids[i]));
  if (Status covered = attach_covers(db, buckets, cover_ids); !covered) {
    return fail(std::move(covered.error()));
  }
  return buckets;
}

// The largest tallies first (equal sizes by key), at most kMaxMemoryBuckets.
std::vector<Tally*> largest(std::map<std::string, Tally>& tallies) {
  std::vector<Tally*> order;
  for (auto& [key, tally] : tallies) order.push_back(&tally);
  std::stable_sort(order.begin(), order.end(), [](const Tally* a, const Tally* b) {
    return a->bucket.item_count > b->bucket.item_count;
  });
  if (order.size() > kMaxMemoryBuckets) order.resize(kMaxMemoryBuckets);
  return order;
}

// ---- Timeline -----------------------------------------------------------------------

// The newest month (first seven characters of a capture text of at least seven)
// before `before` under the filter; none when there is none. Reads the capture-time
// index backwards from `before` and stops at the first item the filter keeps.
Result<std::optional<std::string>> month_before(db::CatalogDb& db,
                                                const std::optional<std::string>& before,
                                                const MediaFilter& filter) {
  std::vector<db::SqlValue> bound;
  if (before) bound.emplace_back(*before);
  BuiltQuery query = filtered(
      "captured_at",
      before ? "captured_at < ?1 AND length(captured_at) >= 7" : "length(captured_at) >= 7",
      std::move(bound), filter);
  query.sql += " ORDER BY captured_at DESC LIMIT 1";
  std::optional<std::string> month;
  Status read = for_each_row(db, query, [&](const Statement& row) -> Status {
    Result<std::string> captured = row.column_text(0);
    if (!captured) return fail(std::move(captured.error()));
    month = captured->substr(0, 7);
    return {};
  });
  if (!read) return fail(std::move(read.error()));
  return month;
}

struct MonthTallies {
  std::map<std::string, Tally> labelled;
  std::optional<Tally> unlabelled;
};

Result<MemoryBucketPage> timeline_buckets(db::CatalogDb& db, const MemoryBucketQuery& query,
                                          std::int64_t page_items) {
  // Month by month, newest first. Every row of a month is read, so a page ends early
  // after the month that brings it to `page_items` rows: a page of busy months would
  // otherwise read tens of thousands of rows before the screen shows its first.
  MemoryBucketPage page;
  std::map<std::string, MonthTallies, std::greater<>> by_month;
  std::optional<std::string> bound = query.before_month;
  std::size_t months = 0;
  std::int64_t items = 0;
  for (;;) {
    Result<std::optional<std::string>> month = month_before(db, bound, query.filter);
    if (!month) return fail(std::move(month.error()));
    if (!*month) break;
    if (months == kTimelineMonthsPerPage || items >= page_items) {
      page.next_before_month = bound;
      break;
    }
    const BuiltQuery rows = timeline_rows_query(**month, bound, query.filter);
    Status read = for_each_row(db, rows, [&](const Statement& row) -> Status {
      Result<ItemFacts> item = read_facts(row);
      if (!item) return fail(std::move(item.error()));
      std::optional<double> aesthetic;
      std::optional<std::string> label;
      db::ColumnReader r(row);
      r.seek(6);
      r.read(aesthetic, &Statement::column_optional_real);
      r.read(label, &Statement::column_optional_text);
      if (Result<bool> ok = r.finish(true); !ok) return fail(std::move(ok.error()));
      item->cover_score = aesthetic.value_or(0);
      const std::string month_key = item->captured_at->substr(0, 7);
      MonthTallies& tallies = by_month[month_key];
      Tally* tally = nullptr;
      if (label) {
        auto [slot, added] = tallies.labelled.try_emplace(*label);
        tally = &slot->second;
        if (added) {
          tally->bucket.id = fmt::format("timeline:{}|{}", month_key, *label);
          tally->bucket.scene_label = label;
        }
      } else {
        if (!tallies.unlabelled) {
          tallies.unlabelled.emplace();
          tallies.unlabelled->bucket.id = fmt::format("timeline:{}|{}", month_key, kUnlabelled);
        }
        tally = &*tallies.unlabelled;
      }
      tally->bucket.kind = "timeline";
      tally->bucket.month_key = month_key;
      tally->add(*item);
      ++items;
      return {};
    });
    if (!read) return fail(std::move(read.error()));
    ++months;
    bound = *month;
  }

  std::vector<Tally*> order;
  for (auto& [month, tallies] : by_month) {
    page.total += static_cast<std::int64_t>(tallies.labelled.size() + (tallies.unlabelled ? 1 : 0));
    std::size_t shown = 0;
    for (auto& [label, tally] : tallies.labelled) {
      if (shown++ < kTimelineBucketsPerMonth) order.push_back(&tally);
    }
    if (tallies.unlabelled && shown < kTimelineBucketsPerMonth) order.push_back(&*tallies.unlabelled);
  }
  Result<std::vector<MemoryBucketSummary>> buckets = finish_all(db, std::move(order));
  if (!buckets) return fail(std::move(buckets.error()));
  page.buckets = std::move(*buckets);
  return page;
}

// ---- Places and moments -------------------------------------------------------------

// The kMaxMemoryBuckets largest buckets of the rows, each row in the bucket its key
// names (none: in no bucket); `open` fills a new bucket's own fields from its key.
template <class KeyOf, class Open>
Result<MemoryBucketPage> largest_buckets(db::CatalogDb& db, const BuiltQuery& rows, KeyOf key_of,
                                         Open open) {
  std::map<std::string, Tally> tallies;
  Status read = for_each_row(db, rows, [&](const Statement& row) -> Status {
    Result<ItemFacts> item = read_facts(row);
    if (!item) return fail(std::move(item.error()));
    Result<std::optional<std::string>> key = key_of(row, *item);
    if (!key) return fail(std::move(key.error()));
    if (!*key) return {};
    auto [slot, added] = tallies.try_emplace(**key);
    if (added) open(slot->second.bucket, **key);
    slot->second.add(*item);
    return {};
  });
  if (!read) return fail(std::move(read.error()));
  Result<std::vector<MemoryBucketSummary>> buckets = finish_all(db, largest(tallies));
  if (!buckets) return fail(std::move(buckets.error()));
  return MemoryBucketPage{std::move(*buckets), static_cast<std::int64_t>(tallies.size()),
                          std::nullopt};
}

// One bucket per place whatever the case its items spell it in (place_key), named by
// the spelling most of them carry; its id, the key of its stored cover, is made from
// that spelling, as before places were one whatever their case.
Result<MemoryBucketPage> place_buckets(db::CatalogDb& db, const MediaFilter& filter) {
  PlaceSpellings spellings;
  Result<MemoryBucketPage> page = largest_buckets(
      db, place_rows_query(filter),
      [&spellings](const Statement&, const ItemFacts& item) -> Result<std::optional<std::string>> {
        if (!item.place) return std::optional<std::string>();
        return std::optional<std::string>(spellings.add(*item.place));
      },
      [](MemoryBucketSummary& bucket, const std::string& key) {
        bucket.kind = "places";
        bucket.place_key = key;
      });
  if (!page) return page;
  for (MemoryBucketSummary& bucket : page->buckets) {
    const std::string& place = spellings.spelling(bucket.place_key.value_or(""));
    bucket.id = "place:" + place;
    bucket.place_key = place;
    bucket.place_label = place;
  }
  return page;
}

// The moments' tallies, counted from the rows as they stand in the statement: the
// rows of most of the library come by label, so a label's tally is looked up where the
// label changes, each city and country is labelled once per call, and a row's texts are
// copied only when they are among a tally's extremes or cover candidates. What each
// tally holds at the end is what Tally::add of every row would give.
class MomentCounter {
 public:
  Status add(const Statement& row) {
    std::int64_t id = 0;
    if (Result<std::int64_t> read = row.column_int(0); read) {
      id = *read;
    } else {
      return fail(std::move(read.error()));
    }
    std::optional<std::string_view> captured;
    if (row.column_type(1) != Statement::Type::kNull) {
      Result<std::string_view> text = row.column_text_view(1);
      if (!text) return fail(std::move(text.error()));
      captured = *text;
    }
    Result<std::string_view> media_type = row.column_text_view(2);
    if (!media_type) return fail(std::move(media_type.error()));
    const bool video = *media_type == "video";
    Result<std::optional<std::int64_t>> faces = row.column_optional_int(3);
    if (!faces) return fail(std::move(faces.error()));
    Result<std::uint32_t> place = place_of(row);
    if (!place) return fail(std::move(place.error()));
    if (current_ == nullptr || row.column_type(6) != Statement::Type::kText ||
        row.column_bytes(6) != label_) {
      Result<std::string_view> label = row.column_text_view(6);
      if (!label) return fail(std::move(label.error()));
      label_ = *label;
      current_ = &tallies_[label_];
    }
    Counted& tally = *current_;
    ++tally.items;
    ++(video ? tally.videos : tally.photos);
    tally.faces += std::max<std::int64_t>(0, faces->value_or(0));
    if (captured && starts_with_day(*captured)) {
      if (!tally.first) {
        tally.first.emplace(*captured);
      } else if (*captured < *tally.first) {
        tally.first->assign(*captured);
      }
      if (!tally.last) {
        tally.last.emplace(*captured);
      } else if (*captured > *tally.last) {
        tally.last->assign(*captured);
      }
    }
    if (*place != kNoPlace) {
      if (tally.places.size() <= *place) tally.places.resize(*place + 1, 0);
      ++tally.places[*place];
    }
    tally.offer_cover(captured.value_or(std::string_view()), id);
    return {};
  }

  // The tallies by label, as largest_buckets keeps them.
  std::map<std::string, Tally> tallies() const {
    std::map<std::string, Tally> out;
    for (const auto& [label, counted] : tallies_) {
      Tally& tally = out[label];
      MemoryBucketSummary& bucket = tally.bucket;
      bucket.id = "moment:" + label;
      bucket.kind = "moments";
      bucket.scene_label = label;
      bucket.item_count = counted.items;
      bucket.photo_count = counted.photos;
      bucket.video_count = counted.videos;
      bucket.face_count = counted.faces;
      bucket.first_captured_at = counted.first;
      bucket.last_captured_at = counted.last;
      for (std::size_t place = 0; place < counted.places.size(); ++place) {
        if (counted.places[place] > 0) tally.places[labels_[place]] += counted.places[place];
      }
      for (const Counted::Cover& cover : counted.covers) {
        tally.covers.offer(0, cover.captured, cover.id);
      }
    }
    return out;
  }

 private:
  static constexpr std::uint32_t kNoPlace = std::numeric_limits<std::uint32_t>::max();

  struct Counted {
    struct Cover {
      std::string captured;  // none as empty, as CoverPicks takes it
      std::int64_t id = 0;
    };
    std::int64_t items = 0, photos = 0, videos = 0, faces = 0;
    std::optional<std::string> first, last;
    std::vector<std::int64_t> places;  // by place number
    std::vector<Cover> covers;         // in no order
    std::array<std::uint8_t, kCoverCandidates> order{};  // of covers: the newest first,
                                                         // equal times by id

    // Keeps the kCoverCandidates newest, as CoverPicks does for equal scores. The rows
    // of a label mostly come oldest first, each then the newest so far: only the order
    // moves, and the text of the one that falls out is written over, not made anew.
    void offer_cover(std::string_view captured, std::int64_t id) {
      const auto before = [&](std::uint8_t at) {
        const Cover& cover = covers[at];
        const int c = std::string_view(cover.captured).compare(captured);
        return c != 0 ? c > 0 : cover.id <= id;
      };
      const std::size_t held = covers.size();
      if (held == kCoverCandidates && before(order[held - 1])) return;
      const auto begin = order.begin();
      const auto at = std::partition_point(begin, begin + held, before);
      std::uint8_t slot = 0;
      if (held < kCoverCandidates) {
        slot = static_cast<std::uint8_t>(held);
        covers.push_back(Cover{std::string(captured), id});
      } else {
        slot = order[held - 1];
        covers[slot].captured.assign(captured);
        covers[slot].id = id;
      }
      const auto end = begin + std::min(held + 1, kCoverCandidates);
      std::copy_backward(at, end - 1, end);
      *at = slot;
    }
  };

  // The number of the place label of the row's city and country; kNoPlace for none.
  Result<std::uint32_t> place_of(const Statement& row) {
    const Statement::Type city_type = row.column_type(4);
    const Statement::Type country_type = row.column_type(5);
    raw_.clear();
    raw_ += static_cast<char>(city_type);
    raw_ += static_cast<char>(country_type);
    const std::string_view city = row.column_bytes(4);
    const auto city_size = static_cast<std::uint32_t>(city.size());
    raw_.append(reinterpret_cast<const char*>(&city_size), sizeof city_size);
    raw_.append(city);
    raw_.append(row.column_bytes(5));
    if (const auto known = places_.find(raw_); known != places_.end()) return known->second;
    std::optional<std::string> city_text, country_text;
    db::ColumnReader r(row);
    r.seek(4);
    r.read(city_text, &Statement::column_optional_text);
    r.read(country_text, &Statement::column_optional_text);
    if (Result<bool> ok = r.finish(true); !ok) return fail(std::move(ok.error()));
    std::uint32_t number = kNoPlace;
    if (const std::optional<std::string> label = place_label(city_text, country_text)) {
      const auto [slot, added] =
          numbers_.try_emplace(*label, static_cast<std::uint32_t>(labels_.size()));
      if (added) labels_.push_back(*label);
      number = slot->second;
    }
    places_.emplace(raw_, number);
    return number;
  }

  std::map<std::string, Counted, std::less<>> tallies_;
  Counted* current_ = nullptr;
  std::string label_;  // of current_, as stored
  std::string raw_;    // the key of places_ being made
  std::unordered_map<std::string, std::uint32_t> places_;  // by the stored texts
  std::unordered_map<std::string, std::uint32_t> numbers_;  // by place label
  std::vector<std::string> labels_;                         // by number
};

Result<MemoryBucketPage> moment_buckets(db::CatalogDb& db, const MediaFilter& filter) {
  MomentCounter counter;
  Status read = for_each_row(db, moment_rows_query(filter),
                             [&](const Statement& row) { return counter.add(row); });
  if (!read) return fail(std::move(read.error()));
  std::map<std::string, Tally> tallies = counter.tallies();
  Result<std::vector<MemoryBucketSummary>> buckets = finish_all(db, largest(tallies));
  if (!buckets) return fail(std::move(buckets.error()));
  return MemoryBucketPage{std::move(*buckets), static_cast<std::int64_t>(tallies.size()),
                          std::nullopt};
}

// ---- Trips and event albums ---------------------------------------------------------

ItemFacts facts_of(const MediaRow& row) {
  return {row.id, row.captured_at, row.is_video, row.face_count, row.place_label, 0};
}

// `scores`, when given, holds each row's cover score at the row's position.
template <class Group>
Result<MemoryBucketPage> grouped_buckets(db::CatalogDb& db, const std::vector<MediaRow>& rows,
                                         std::vector<Group> groups, std::string_view kind,
                                         const std::vector<double>* scores) {
  const auto total = static_cast<std::int64_t>(groups.size());
  if (groups.size() > kMaxMemoryBuckets) groups.resize(kMaxMemoryBuckets);
  // The positions of the listed groups' members only (each id's first row), not a map
  // of every row read.
  constexpr std::size_t kUnread = std::numeric_limits<std::size_t>::max();
  std::unordered_map<std::int64_t, std::size_t> by_id;
  for (const Group& group : groups) {
    for (std::int64_t id : group.media_ids) by_id.emplace(id, kUnread);
  }
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const auto member = by_id.find(rows[at].id);
    if (member != by_id.end() && member->second == kUnread) member->second = at;
  }
  std::vector<Tally> tallies(groups.size());
  std::vector<Tally*> order;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    Group& group = groups[i];
    Tally& tally = tallies[i];
    tally.bucket.id = fmt::format("{}:{}", kind == "trips" ? "trip" : "event", group.id);
    tally.bucket.kind = std::string(kind);
    tally.bucket.title = group.title;
    tally.bucket.place_label = group.place_label;
    if constexpr (std::is_same_v<Group, EventAlbum>) tally.bucket.score = group.score;
    for (std::int64_t id : group.media_ids) {
      const auto row = by_id.find(id);
      if (row == by_id.end() || row->second == kUnread) continue;
      ItemFacts item = facts_of(rows[row->second]);
      if (scores) item.cover_score = (*scores)[row->second];
      tally.add(item);
    }
    tally.bucket.media_ids = std::move(group.media_ids);
    order.push_back(&tally);
  }
  Result<std::vector<MemoryBucketSummary>> buckets = finish_all(db, std::move(order));
  if (!buckets) return fail(std::move(buckets.error()));
  return MemoryBucketPage{std::move(*buckets), total, std::nullopt};
}

Result<MemoryBucketPage> trip_buckets(db::CatalogDb& db, std::int64_t grouped_rows) {
  Result<std::vector<MediaRow>> rows = load_trip_rows(db, grouped_rows);
  if (!rows) return fail(std::move(rows.error()));
  return grouped_buckets(db, *rows,
                         cluster_trips(*rows, kTripGapSeconds, kTripDistanceKm, kTripMinItems),
                         "trips", nullptr);
}

Result<MemoryBucketPage> event_buckets(db::CatalogDb& db, std::int64_t grouped_rows) {
  Result<ScoredEventRows> scored = load_scored_event_rows(db, grouped_rows);
  if (!scored) return fail(std::move(scored.error()));
  std::vector<EventAlbum> albums =
      group_event_albums(scored->rows, kEventGapHours, kEventMinItems);
  return grouped_buckets(db, scored->rows, std::move(albums), "events", &scored->cover_scores);
}

// ---- One bucket's media -------------------------------------------------------------

// The ids the filter keeps among `ids`: the filter's own idIn, when it has one, and
// the bucket's ids must both hold an item.
std::optional<MediaFilter> narrowed_to(const MediaFilter& filter, std::vector<std::int64_t> ids) {
  MediaFilter narrowed = filter;
  if (!filter.id_in.empty()) {
    const std::set<std::int64_t> allowed(filter.id_in.begin(), filter.id_in.end());
    std::erase_if(ids, [&](std::int64_t id) { return !allowed.contains(id); });
  }
  if (ids.empty()) return std::nullopt;
  narrowed.id_in = std::move(ids);
  return narrowed;
}

// The items of a place bucket: the place text is made and trimmed here, as the
// buckets were counted, so the rows are read and compared one by one.
Result<std::vector<std::int64_t>> place_member_ids(db::CatalogDb& db, const MediaFilter& filter,
                                                   const std::string& place) {
  const BuiltQuery rows = filtered("id, place_city, place_country", kNamedPlace, {}, filter);
  const std::string wanted = place_key(place);
  std::vector<std::int64_t> ids;
  Status read = for_each_row(db, rows, [&](const Statement& row) -> Status {
    std::int64_t id = 0;
    std::optional<std::string> city, country;
    db::ColumnReader r(row);
    r.read(id, &Statement::column_int);
    r.read(city, &Statement::column_optional_text);
    r.read(country, &Statement::column_optional_text);
    if (Result<bool> ok = r.finish(true); !ok) return fail(std::move(ok.error()));
    const std::optional<std::string> label = place_label(city, country);
    if (label && place_key(*label) == wanted) ids.push_back(id);
    return {};
  });
  if (!read) return fail(std::move(read.error()));
  return ids;
}

// The first text after every text that starts with `month` (its last character raised
// by one), so that a month's capture texts are one range of the capture-time index.
std::string month_end(std::string month) {
  ++month.back();
  return month;
}

Result<std::vector<MediaItem>> labelled_media(db::CatalogDb& db,
                                              const MemoryBucketMediaQuery& query) {
  std::vector<db::SqlValue> bound;
  std::string condition;
  if (query.kind == "timeline") {
    if (!query.month_key || query.month_key->size() != 7) {
      return fail("a timeline bucket needs its month");
    }
    bound = {*query.month_key, month_end(*query.month_key)};
    condition = "captured_at >= ?1 AND captured_at < ?2 AND length(captured_at) >= 7 AND ";
  }
  if (query.scene_label) {
    bound.emplace_back(*query.scene_label);
    condition += fmt::format("{} = ?{}", db::kFirstSceneLabel, bound.size());
  } else if (query.kind == "timeline") {
    condition += fmt::format("{} IS NULL", db::kFirstSceneLabel);
  } else {
    return fail("a moment needs its label");
  }
  BuiltQuery rows = filtered(db::media_list_columns(), condition, std::move(bound), query.filter);
  const std::size_t limit_at = rows.values.size() + 1;
  // Newest first with no capture time last, as the first label's index runs backwards;
  // equal times come in that index's order, which is the same on every call.
  rows.sql += fmt::format(" ORDER BY captured_at DESC LIMIT ?{} OFFSET ?{}", limit_at,
                          limit_at + 1);
  rows.values.emplace_back(std::max<std::int64_t>(query.limit, 1));
  rows.values.emplace_back(std::max<std::int64_t>(query.offset, 0));
  std::vector<MediaItem> items;
  Status read = for_each_row(db, rows, [&](const Statement& row) -> Status {
    Result<MediaItem> item = db::map_media_row(row);
    if (!item) return fail(std::move(item.error()));
    items.push_back(std::move(*item));
    return {};
  });
  if (!read) return fail(std::move(read.error()));
  return items;
}

}  // namespace

db::BuiltQuery timeline_rows_query(const std::string& from_month,
                                   const std::optional<std::string>& before_month,
                                   const MediaFilter& filter) {
  std::vector<db::SqlValue> window{from_month};
  if (before_month) window.emplace_back(*before_month);
  return filtered(fmt::format("{}, aesthetic_score, {}", kFactColumns, db::kFirstSceneLabel),
                  before_month ? "captured_at >= ?1 AND captured_at < ?2 AND length(captured_at) >= 7"
                               : "captured_at >= ?1 AND length(captured_at) >= 7",
                  std::move(window), filter);
}

db::BuiltQuery place_rows_query(const MediaFilter& filter) {
  return filtered(kFactColumns, kNamedPlace, {}, filter);
}

db::BuiltQuery moment_rows_query(const MediaFilter& filter) {
  return filtered(fmt::format("{}, {}", kFactColumns, db::kFirstSceneLabel),
                  fmt::format("{} IS NOT NULL", db::kFirstSceneLabel), {}, filter);
}

Result<MemoryBucketPage> list_memory_buckets(db::CatalogDb& db, const MemoryBucketQuery& query,
                                             std::int64_t grouped_rows,
                                             std::int64_t timeline_page_items) {
  if (query.kind == "timeline") return timeline_buckets(db, query, timeline_page_items);
  if (query.kind == "places") return place_buckets(db, query.filter);
  if (query.kind == "moments") return moment_buckets(db, query.filter);
  if (query.kind == "trips") return trip_buckets(db, grouped_rows);
  if (query.kind == "events") return event_buckets(db, grouped_rows);
  return fail("unknown memory kind {}", query.kind);
}

Result<std::vector<MediaItem>> list_memory_bucket_media(db::CatalogDb& db,
                                                        const MemoryBucketMediaQuery& query) {
  std::vector<std::int64_t> ids;
  if (query.kind == "timeline" || query.kind == "moments") return labelled_media(db, query);
  if (query.kind == "places") {
    if (!query.place_key) return fail("a place needs its place text");
    Result<std::vector<std::int64_t>> members = place_member_ids(db, query.filter, *query.place_key);
    if (!members) return fail(std::move(members.error()));
    ids = std::move(*members);
  } else if (query.kind == "trips" || query.kind == "events") {
    ids = query.media_ids;
  } else {
    return fail("unknown memory kind {}", query.kind);
  }
  const std::optional<MediaFilter> narrowed = narrowed_to(query.filter, std::move(ids));
  if (!narrowed) return std::vector<MediaItem>();
  return db::list_media_filtered(db, query.offset, query.limit, "captured_at", false, *narrowed);
}

}  // namespace sorvi::analysis
