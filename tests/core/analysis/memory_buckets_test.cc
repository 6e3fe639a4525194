/*
 * Runs the memory bucket listings against a catalogue fixture: tests insert items with shot(), ask
 * page() for one kind of bucket, and compare ids, counts, date ranges, places and covers.
 * media_of() hands a bucket's own keys back to the media query, so what a bucket counts can be
 * checked against what it lists. Ids returned by shot() are kept where the order of covers
 * matters, because equal candidates are told apart by id or time. Paging is followed through
 * next_before_month, which a caller passes on as the next page's `before`.
 */
#include "core/analysis/memory_buckets.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/db/catalog_fixture.h"

namespace sorvi::analysis {
namespace {

using db::testing::Ids;

// Far above the hundred or so rows that the largest test here inserts.
constexpr std::int64_t kAllRows = 500'000;

// Fields left out mean a camera photo without date, labels, place, score or faces. Designated
// initialisers must follow the order of declaration, so moving a field breaks the calls below.
struct Shot {
  std::optional<std::string> captured_at;
  std::optional<std::string> labels;  // comma-separated, first label first
  std::string type = "photo";
  std::optional<std::string> city;
  std::optional<std::string> country;
  std::optional<double> aesthetic;
  std::optional<std::int32_t> faces;
  std::string kind = "camera";
  std::optional<double> lat;
  std::optional<double> lon;
};

// Builds the JSON array stored as scene tags. All scores are equal, so only position can make a
// label the first one. Labels go in unescaped and must hold no quotes or backslashes.
std::string label_list(const std::string& labels) {
  std::string json = "[";
  std::size_t start = 0;
  // The bound includes size() so that the last piece is emitted too. For "sea,beach" (size 9) the
  // pieces end at 3 and 9, and start moves 0, 4, 10, which ends the loop. An empty string gives
  // one entry with an empty label.
  while (start <= labels.size()) {
    const std::size_t end = std::min(labels.find(',', start), labels.size());
    if (json.size() > 1) json += ',';
    json += fmt::format(R"({{"label":"{}","score":0.5}})", labels.substr(start, end - start));
    start = end + 1;
  }
  return json + "]";
}

class MemoryBucketsTest : public db::testing::CatalogTest {
 protected:
  std::int64_t shot(const Shot& s) {
    // next_ gives each item of a test its own path.
    MediaItem item = db::testing::photo(fmt::format("/lib/{}.jpg", next_++));
    item.captured_at = s.captured_at;
    // Without labels, scene_tags stays as photo() made it, which is not the same as an empty
    // array.
    if (s.labels) item.scene_tags = label_list(*s.labels);
    item.media_type = s.type;
    item.place_city = s.city;
    item.place_country = s.country;
    item.aesthetic_score = s.aesthetic;
    item.face_count = s.faces;
    item.capture_kind = s.kind;
    item.gps_lat = s.lat;
    item.gps_lon = s.lon;
    return add(item);
  }

  // Records a failure and returns an empty page, since ASSERT_TRUE cannot be used in a function
  // that returns a value. The error text is read only when the check fails.
  MemoryBucketPage page(std::string kind, MediaFilter filter = {},
                        std::optional<std::string> before = std::nullopt) {
    Result<MemoryBucketPage> listed =
        list_memory_buckets(db_, {std::move(kind), std::move(filter), std::move(before)}, kAllRows);
    EXPECT_TRUE(listed) << listed.error().full_text();
    return listed ? std::move(*listed) : MemoryBucketPage{};
  }

  Ids media_of(const MemoryBucketSummary& bucket, const MediaFilter& filter = {},
               std::int64_t limit = 1000) {
    // All the keys are passed whatever the kind, so a test need not know which of them identifies
    // a bucket of that kind.
    MemoryBucketMediaQuery query{bucket.kind,      bucket.month_key, bucket.scene_label,
                                 bucket.place_key, bucket.media_ids, filter,
                                 0,                limit};
    return db::testing::ids_of(list_memory_bucket_media(db_, query));
  }

  int next_ = 0;
};

std::vector<std::string> ids_of(const MemoryBucketPage& page) {
  std::vector<std::string> ids;
  for (const MemoryBucketSummary& bucket : page.buckets) ids.push_back(bucket.id);
  return ids;
}

Ids covers_of(const MemoryBucketSummary& bucket) {
  Ids ids;
  for (const MediaItem& item : bucket.covers) ids.push_back(item.id);
  return ids;
}

TEST_F(MemoryBucketsTest, TimelineGroupsEveryItemByMonthAndFirstLabel) {
  const std::int64_t a = shot({.captured_at = "2024-05-03T10:00:00", .labels = "beach,sea", .aesthetic = 5, .faces = 2});
  shot({.captured_at = "2024-05-09T10:00:00", .city = "Oslo", .country = "Norway"});
  const std::int64_t c = shot({.captured_at = "2024-05-20T10:00:00", .labels = "beach", .type = "video",
                               .city = "Oslo", .country = "Norway", .aesthetic = 8, .faces = 1});
  shot({.captured_at = "2024-05-21T10:00:00", .labels = "dining"});
  shot({.captured_at = "2023-12-31T23:00:00", .labels = "sea,beach"});
  shot({.captured_at = "2024", .labels = "beach"});  // too short to have a month
  shot({.captured_at = std::nullopt, .labels = "beach"});
  shot({.captured_at = "2024-05-22T10:00:00", .labels = "beach", .kind = "screenshot"});

  // Takes out the screenshot of May 22, which would otherwise be a third item in the beach bucket.
  MediaFilter personal;
  personal.exclude_capture_kinds = {"screenshot", "document", "reference"};
  const MemoryBucketPage timeline = page("timeline", personal);
  // Months run newest first, and the bucket without a label closes its month. "sea,beach" counts
  // under sea alone, and the two items without a usable month appear nowhere.
  EXPECT_EQ(ids_of(timeline), (std::vector<std::string>{"timeline:2024-05|beach", "timeline:2024-05|dining",
                                                      "timeline:2024-05|_general", "timeline:2023-12|sea"}));
  EXPECT_EQ(timeline.next_before_month, std::nullopt);
  const MemoryBucketSummary& beach = timeline.buckets[0];
  EXPECT_EQ(beach.kind, "timeline");
  EXPECT_EQ(beach.month_key, "2024-05");
  EXPECT_EQ(beach.scene_label, "beach");
  // Items a and c: one photo and one video, with 2 + 1 = 3 faces.
  EXPECT_EQ((std::vector<std::int64_t>{beach.item_count, beach.photo_count, beach.video_count, beach.face_count}),
            (std::vector<std::int64_t>{2, 1, 1, 3}));
  EXPECT_EQ(beach.first_captured_at, "2024-05-03T10:00:00");
  EXPECT_EQ(beach.last_captured_at, "2024-05-20T10:00:00");
  // Item a has no place, so the label comes from c alone.
  EXPECT_EQ(beach.place_label, "Oslo, Norway");
  EXPECT_EQ(covers_of(beach), (Ids{c, a}));  // best aesthetic score first
  // "_general" stands only in the bucket's id; the label itself is unset.
  EXPECT_EQ(timeline.buckets[2].scene_label, std::nullopt);
  // Without the filter the screenshot counts too.
  EXPECT_EQ(page("timeline").buckets[0].item_count, 3);
}

TEST_F(MemoryBucketsTest, TimelineComesAPageOfMonthsAtATimeWithTenBucketsAMonthAtMost) {
  for (int month = 1; month <= 12; ++month) shot({.captured_at = fmt::format("2023-{:02}-05T10:00:00", month)});
  shot({.captured_at = "2022-07-05T10:00:00"});
  for (int label = 0; label < 11; ++label) {
    shot({.captured_at = "2024-02-01T10:00:00", .labels = fmt::format("label{:02}", label)});
  }
  // Newer than the labelled items of its month, yet its bucket is the one listed after them, so it
  // falls outside the ten along with label10.
  shot({.captured_at = "2024-02-02T10:00:00"});

  const MemoryBucketPage first = page("timeline");
  // A page takes twelve months: February 2024 and then December back to February 2023. The cursor
  // names the last month shown, and the next page starts strictly before it, at 2023-01.
  ASSERT_EQ(first.next_before_month, "2023-02");
  // February 2024 shows its first ten labels; eleven months of 2023 follow.
  EXPECT_EQ(first.buckets.size(), 10u + 11u);
  EXPECT_EQ(first.buckets[9].id, "timeline:2024-02|label09");
  // 23 against the 21 buckets listed: the two of February 2024 beyond the tenth still count.
  EXPECT_EQ(first.total, 12 + 11);
  const MemoryBucketPage second = page("timeline", {}, first.next_before_month);
  EXPECT_EQ(ids_of(second), (std::vector<std::string>{"timeline:2023-01|_general", "timeline:2022-07|_general"}));
  EXPECT_EQ(second.next_before_month, std::nullopt);

  // Busy months end a page early, after the month that fills it, and the next page goes
  // on from there: every month comes once, whole.
  std::vector<std::string> seen;
  std::optional<std::string> before;
  // Eight pages are needed: one for February 2024, six for the twelve months of 2023 in pairs, one
  // for July 2022. The bound of 20 only stops a cursor that never runs out.
  for (int pages = 0; pages < 20; ++pages) {
    // The last argument lowers the number of items that fills a page to 2.
    Result<MemoryBucketPage> busy = list_memory_buckets(db_, {"timeline", {}, before}, kAllRows, 2);
    ASSERT_TRUE(busy) << busy.error().full_text();
    for (const MemoryBucketSummary& bucket : busy->buckets) seen.push_back(bucket.id);
    if (pages == 0) {
      EXPECT_EQ(busy->next_before_month, "2024-02");  // its twelve items fill a page alone
      EXPECT_EQ(busy->total, 12);
    }
    if (pages == 1) {
      EXPECT_EQ(busy->next_before_month, "2023-11");  // two months of one item
    }
    before = busy->next_before_month;
    if (!before) break;
  }
  std::vector<std::string> whole = ids_of(first);
  std::ranges::copy(ids_of(second), std::back_inserter(whole));
  // The same buckets in the same order as with the default page size, so no month is lost,
  // repeated or split at a page's edge.
  EXPECT_EQ(seen, whole);
}

TEST_F(MemoryBucketsTest, PlacesAndMomentsAreTheLargestOfTheWholeLibrary) {
  // Towns get one, two or three items by place % 3, so Town 02 is the first with three. With Oslo
  // there are 51 places.
  for (int place = 0; place < 50; ++place) {
    for (int n = 0; n <= place % 3; ++n) {
      shot({.captured_at = fmt::format("2024-01-{:02}T10:00:00", n + 1), .city = fmt::format("Town {:02}", place)});
    }
  }
  // The stray spaces in the city and country are trimmed, which makes this the fourth item of
  // "Oslo, Norway" and not a place of its own.
  const std::int64_t newest = shot({.captured_at = "2024-06-01T00:00:00", .labels = "hiking,sea", .city = " Oslo",
                                    .country = "Norway "});
  shot({.captured_at = "2024-05-01T00:00:00", .labels = "hiking", .city = "Oslo", .country = "Norway"});
  shot({.captured_at = "2024-04-01T00:00:00", .labels = "sea,hiking", .city = "Oslo", .country = "Norway"});
  shot({.captured_at = "2024-03-01T00:00:00", .labels = "sea", .type = "video", .city = "Oslo", .country = "Norway"});

  const MemoryBucketPage places = page("places");
  // The total covers all the places, while the page itself stops at kMaxMemoryBuckets.
  EXPECT_EQ(places.total, 51);
  ASSERT_EQ(places.buckets.size(), kMaxMemoryBuckets);
  EXPECT_EQ(places.buckets[0].id, "place:Oslo, Norway");
  EXPECT_EQ(places.buckets[0].place_key, "Oslo, Norway");
  EXPECT_EQ(places.buckets[0].item_count, 4);
  EXPECT_EQ(places.buckets[0].video_count, 1);
  EXPECT_EQ(places.buckets[0].covers.size(), kMemoryCovers);
  EXPECT_EQ(places.buckets[0].covers[0].id, newest);
  // Of the towns of three items, the first by name follow.
  EXPECT_EQ(places.buckets[1].id, "place:Town 02");

  // Two items each by first label: "hiking,sea" counts for hiking only and "sea,hiking" for sea
  // only. The towns have no labels and so make no moment.
  const MemoryBucketPage moments = page("moments");
  EXPECT_EQ(ids_of(moments), (std::vector<std::string>{"moment:hiking", "moment:sea"}));
  EXPECT_EQ(moments.buckets[0].item_count, 2);
  EXPECT_EQ(moments.buckets[0].place_label, "Oslo, Norway");
  EXPECT_EQ(covers_of(moments.buckets[0])[0], newest);
}

// Moments count each item of their first label, whatever its time, place or type holds.
TEST_F(MemoryBucketsTest, MomentsCountEveryItemOfTheirFirstLabel) {
  const std::int64_t a = shot({.captured_at = "2024-05-02T10:00:00Z", .labels = "beach", .city = "Oslo",
                               .country = "Norway", .faces = 2});
  // A negative face count adds nothing to the bucket's sum. The city is trimmed but keeps its
  // case, so it joins the "oslo" of the next item and not the "Oslo" of the one before.
  const std::int64_t b = shot({.captured_at = "2024-05-02T10:00:00Z", .labels = "beach", .type = "video",
                               .city = " oslo", .country = "Norway", .faces = -3});
  const std::int64_t c = shot({.captured_at = "2024-05-02T10:00:00Z", .labels = "beach,sea", .city = "oslo",
                               .country = "Norway", .faces = 1});
  shot({.captured_at = std::nullopt, .labels = "beach", .city = "Bergen"});
  shot({.captured_at = "", .labels = "beach", .city = "Bergen", .country = ""});
  // Not a day, yet the highest text: the newest for the covers, no end of the range.
  const std::int64_t f = shot({.captured_at = "2024-5-1", .labels = "beach", .country = "Norway"});
  // A blank city makes no place, but the time is the earliest real day in the bucket and so starts
  // its range.
  shot({.captured_at = "2024-05-01T08:00:00Z", .labels = "beach", .city = " "});
  shot({.captured_at = "2024-05-03", .labels = "beach", .city = "Oslo", .country = "Norway", .faces = 5,
        .kind = "screenshot"});
  shot({.captured_at = std::nullopt, .labels = "sea"});
  // More candidates than a bucket keeps, in no order of time, with equal times.
  std::vector<std::pair<std::string, std::int64_t>> park;
  // 17 and 23 share no factor, so k = 0 to 22 reaches each day from 1 to 23 once (1, 18, 12, ...)
  // and the other 17 items repeat days already used.
  for (int k = 0; k < 40; ++k) {
    const std::string time = fmt::format("2024-06-{:02}T12:00:00Z", 1 + (k * 17) % 23);
    park.emplace_back(time, shot({.captured_at = time, .labels = "park"}));
  }
  // The expected order of covers: newest first, and the lower id first among equal times.
  std::ranges::sort(park, [](const auto& x, const auto& y) {
    return x.first != y.first ? x.first > y.first : x.second < y.second;
  });

  MediaFilter no_screenshots;
  no_screenshots.exclude_capture_kinds = {"screenshot"};
  const MemoryBucketPage moments = page("moments", no_screenshots);
  EXPECT_EQ(moments.total, 3);
  ASSERT_EQ(ids_of(moments), (std::vector<std::string>{"moment:park", "moment:beach", "moment:sea"}));
  // Day 23 falls to k = 4 and 27 and day 22 to k = 8 and 31, so both pairs are ties settled by id.
  EXPECT_EQ(covers_of(moments.buckets[0]),
            (Ids{park[0].second, park[1].second, park[2].second, park[3].second}));
  EXPECT_EQ(moments.buckets[0].first_captured_at, "2024-06-01T12:00:00Z");
  EXPECT_EQ(moments.buckets[0].last_captured_at, "2024-06-23T12:00:00Z");

  const MemoryBucketSummary& beach = moments.buckets[1];
  EXPECT_EQ(beach.kind, "moments");
  EXPECT_EQ(beach.scene_label, "beach");
  // Items a, b, c and f, the two of Bergen and the one with the blank city. The screenshot is
  // filtered out.
  EXPECT_EQ(beach.item_count, 7);
  EXPECT_EQ(beach.photo_count, 6);
  EXPECT_EQ(beach.video_count, 1);
  // 2 + 1, with the -3 taken as 0.
  EXPECT_EQ(beach.face_count, 3);
  // Items whose time is unset, empty or not a full date are counted but do not set either end of
  // the range.
  EXPECT_EQ(beach.first_captured_at, "2024-05-01T08:00:00Z");
  EXPECT_EQ(beach.last_captured_at, "2024-05-02T10:00:00Z");
  // "oslo, Norway" and "Bergen" twice each: the first by key.
  EXPECT_EQ(beach.place_label, "Bergen");
  // f leads because "2024-5-1" sorts above "2024-05-..." as text ('5' against '0'). The three with
  // equal times follow by id.
  EXPECT_EQ(covers_of(beach), (Ids{f, a, b, c}));
  // Without the filter the screenshot joins in: its bare date ends the range, and its 5 faces make
  // 3 + 5 = 8.
  EXPECT_EQ(page("moments").buckets[1].last_captured_at, "2024-05-03");
  EXPECT_EQ(page("moments").buckets[1].face_count, 8);

  const MemoryBucketSummary& sea = moments.buckets[2];
  // The item labelled "beach,sea" is not counted here. The only one left has neither time nor
  // place, so both stay unset.
  EXPECT_EQ(sea.item_count, 1);
  EXPECT_EQ(sea.place_label, std::nullopt);
  EXPECT_EQ(sea.first_captured_at, std::nullopt);
}

// A memory's cover could be a file that could not be read ("No preview"): dated by its
// file's time, it was the newest item of its bucket.
TEST_F(MemoryBucketsTest, CoversAreItemsWithAPictureWhileTheBucketHasThem) {
  std::vector<std::int64_t> pictured;
  for (int day = 1; day <= 3; ++day) {
    pictured.push_back(shot({.captured_at = fmt::format("2024-05-0{}T10:00:00", day), .city = "Oslo", .country = "Norway"}));
  }
  // Must run before the next shot(): it gives a thumbnail to the rows present now, and the item
  // added afterwards stays without one.
  sql("UPDATE media_items SET thumbnail_path = '/t/' || id || '.jpg'");
  const std::int64_t unreadable = shot({.captured_at = "2025-01-01T10:00:00", .city = "Oslo", .country = "Norway"});
  const MemoryBucketPage places = page("places");
  ASSERT_EQ(places.buckets.size(), 1u);
  // The three with a picture, newest first, then the one without.
  EXPECT_EQ(covers_of(places.buckets[0]), (Ids{pictured[2], pictured[1], pictured[0], unreadable}));
}

TEST_F(MemoryBucketsTest, TripsAndEventsCountAllTheirMembers) {
  Ids trip;
  for (int hour = 0; hour < 3; ++hour) {
    // Hours 10, 11 and 12 at one position; the last is a video, hence two photos and one video
    // below.
    trip.push_back(shot({.captured_at = fmt::format("2024-05-01T1{}:00:00Z", hour), .type = hour == 2 ? "video" : "photo",
                         .city = "Oslo", .country = "Norway", .faces = 1, .lat = 59.9, .lon = 10.7}));
  }
  Ids event;
  for (int minute = 0; minute < 12; ++minute) {
    event.push_back(shot({.captured_at = fmt::format("2024-07-01T10:{:02}:00Z", minute), .aesthetic = 9}));
  }
  // Highlight scores come from their own computation, never from indexing; an item
  // without one counts by its aesthetic score.
  sql(fmt::format("UPDATE media_items SET highlight_score = CASE id WHEN {} THEN 9.5 ELSE 2 END "
                  "WHERE id BETWEEN {} AND {}", event[5], event[0], event[10]));

  const MemoryBucketPage trips = page("trips");
  // The July items have no position and make no trip, just as the three trip items make no event
  // further down.
  ASSERT_EQ(trips.buckets.size(), 1u);
  const MemoryBucketSummary& t = trips.buckets[0];
  // The bucket's prefix is followed by the trip's own id, which begins with "trip:" as well. The
  // remainder is not pinned here.
  EXPECT_EQ(t.id.substr(0, 10), "trip:trip:");
  EXPECT_EQ(t.title, "Oslo, Norway");
  EXPECT_EQ((std::vector<std::int64_t>{t.item_count, t.photo_count, t.video_count, t.face_count}),
            (std::vector<std::int64_t>{3, 2, 1, 3}));
  // Members are listed oldest first, the reverse of the covers.
  EXPECT_EQ(t.media_ids, trip);
  EXPECT_EQ(covers_of(t), (Ids{trip[2], trip[1], trip[0]}));

  const MemoryBucketPage events = page("events");
  ASSERT_EQ(events.buckets.size(), 1u);
  EXPECT_EQ(events.buckets[0].title, "Event");
  EXPECT_EQ(events.buckets[0].item_count, 12);
  ASSERT_TRUE(events.buckets[0].score.has_value());
  // event[5] leads with 9.5. event[11] was left out of the update, so its aesthetic score of 9
  // puts it second. The others tie at 2 and go newest first: 10, then 9.
  EXPECT_EQ(covers_of(events.buckets[0]), (Ids{event[5], event[11], event[10], event[9]}));
}

// Every kind lists the media its counts count, newest first, under the same filter.
TEST_F(MemoryBucketsTest, EachBucketListsExactlyTheItemsItCounts) {
  // The null entries stand for no label and no city, and are tested before assignment because a
  // std::string cannot be made from a null pointer.
  const char* labels[] = {"beach", "sea,beach", "dining", nullptr};
  const char* cities[] = {"Oslo", " Oslo ", "Bergen", nullptr};
  for (int i = 0; i < 60; ++i) {
    // Month and label both follow i % 4, so each label falls in a single month, while days,
    // cities, types and kinds cycle at other lengths and mix within it.
    Shot s{.captured_at = fmt::format("2024-{:02}-{:02}T{:02}:00:00Z", 1 + i % 4, 1 + i % 7, i % 24),
           .type = i % 5 == 0 ? "video" : "photo",
           .kind = i % 9 == 0 ? "screenshot" : "camera"};
    if (labels[i % 4]) s.labels = labels[i % 4];
    // The index is 3, the null entry, when i % 4 is 3; otherwise it is i % 3, the same index the
    // assignment uses. " Oslo " has to be listed together with "Oslo".
    if (cities[i % 4 == 3 ? 3 : i % 3]) s.city = cities[i % 3];
    if (i % 2 == 0) {
      s.lat = 60.0 + i * 0.001;
      s.lon = 10.0;
    }
    shot(s);
  }
  MediaFilter personal;
  personal.exclude_capture_kinds = {"screenshot"};
  for (const char* kind : {"timeline", "places", "moments", "trips", "events"}) {
    SCOPED_TRACE(kind);
    const MemoryBucketPage listed = page(kind, personal);
    // This data need not form an event, so an empty page is accepted for that kind alone.
    if (std::string(kind) != "events") {
      EXPECT_FALSE(listed.buckets.empty());
    }
    for (const MemoryBucketSummary& bucket : listed.buckets) {
      SCOPED_TRACE(bucket.id);
      const Ids media = media_of(bucket, personal);
      if (bucket.kind == "trips" || bucket.kind == "events") {
        // Grouped over the whole library; the filter keeps what it keeps of them.
        EXPECT_LE(media.size(), static_cast<std::size_t>(bucket.item_count));
      } else {
        EXPECT_EQ(static_cast<std::int64_t>(media.size()), bucket.item_count);
      }
      for (const MediaItem& cover : bucket.covers) {
        // Covers of trips and events are not compared with the list, which the filter may have
        // shortened.
        if (bucket.kind == "trips" || bucket.kind == "events") continue;
        EXPECT_NE(std::find(media.begin(), media.end(), cover.id), media.end()) << cover.id;
      }
      // A page of two is the first two of the list.
      const Ids two = media_of(bucket, personal, 2);
      // The min keeps the end iterator in range for a bucket of fewer than two items.
      EXPECT_EQ(two, Ids(media.begin(), media.begin() + std::min<std::size_t>(2, media.size())));
    }
  }
}

TEST_F(MemoryBucketsTest, RequestsThatNameNoBucketAreRefused) {
  EXPECT_EQ(list_memory_buckets(db_, {"albums", {}, std::nullopt}, kAllRows).error().plain_text(),
            "unknown memory kind albums");
  // A timeline bucket is found by month and label together, so a label alone is refused.
  MemoryBucketMediaQuery no_month{"timeline", std::nullopt, "beach", std::nullopt, {}, {}, 0, 10};
  EXPECT_EQ(list_memory_bucket_media(db_, no_month).error().plain_text(), "a timeline bucket needs its month");
  MemoryBucketMediaQuery no_label{"moments", std::nullopt, std::nullopt, std::nullopt, {}, {}, 0, 10};
  EXPECT_EQ(list_memory_bucket_media(db_, no_label).error().plain_text(), "a moment needs its label");
  // A filter whose own ids leave none of a trip's items lists none.
  const std::int64_t id = shot({.captured_at = "2024-01-01T00:00:00Z"});
  MediaFilter other;
  // The bucket's ids and the filter's ids must both hold. Their overlap is empty, and the result
  // is an empty list, not an error and not the whole of either set.
  other.id_in = {id + 100};
  MemoryBucketMediaQuery trip{"trips", std::nullopt, std::nullopt, std::nullopt, {id}, other, 0, 10};
  EXPECT_EQ(db::testing::ids_of(list_memory_bucket_media(db_, trip)), Ids{});
}

}  // namespace
}  // namespace sorvi::analysis
