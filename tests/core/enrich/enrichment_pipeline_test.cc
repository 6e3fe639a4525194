// The enrichment job end to end with the real worker scripts on the synthetic models
// (workers/tests/README.md: a blue cell of the detector's grid is a face; a solid blue
// picture is a "beach", outdoors), a library indexed as the scan indexes it, and a
// local geocoding service. Nothing here can reach the network: models "download" from
// a closed loopback port and no host interpreter is tried.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/json_codec.h"
#include "base/job_flags.h"
#include "base/recording_event_sink.h"
#include "core/ai/clip_test_data.h"
#include "core/db/clip_embeddings.h"
#include "core/db/face_queries.h"
#include "core/db/face_store.h"
#include "core/db/media_store.h"
#include "core/db/people_store.h"
#include "core/enrich/enrichment_fixture.h"
#include "core/enrich/enrichment_job.h"
#include "core/enrich/local_enrichment_ai.h"
#include "core/scan/media_indexer.h"
#include "testing/fake_geocoder.h"
#include "testing/tool_run.h"

namespace sorvi::enrich {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::kConvert;
using sorvi::testing::kExiftool;
using sorvi::testing::kFfmpeg;
using sorvi::testing::run_ok;

class EnrichmentPipeline : public ::testing::Test {
 protected:
  EnrichmentPipeline() {
    service_.answer_with([](const std::string& target) -> sorvi::testing::GeocoderAnswer {
      if (target.starts_with("/reverse"))
        return {.body = R"({"address":{"country":"Finland","city":"Helsinki"}})"};
      return {.body = "[]"};
    });
    fs::create_directories(library());
  }

  fs::path library() const { return data_.library(); }
  fs::path thumbs() const { return data_.data_dir() / "thumbs"; }

  // A 640 x 480 photo of one face (a blue cell of the detector's grid) on white.
  fs::path face_photo(const std::string& name) const {
    const fs::path path = library() / name;
    run_ok({kConvert, "-size", "640x480", "xc:white", "-fill", "blue", "-draw",
            "rectangle 96,96 127,119", path.string()});
    return path;
  }

  // Indexes the files as the scan does, into the data directory's catalogue.
  void index(const std::vector<fs::path>& files) {
    Result<db::CatalogDb> catalog = db::open_database(data_.data_dir() / "sorvi.db");
    ASSERT_TRUE(catalog) << catalog.error().full_text();
    for (const fs::path& file : files) {
      const Status indexed = scan::index_media_file(*catalog, file, thumbs());
      ASSERT_TRUE(indexed) << indexed.error().full_text();
    }
  }

  // Runs the job's thread as the enrichment command does; the "enrichment-done"
  // payload.
  Json enrich() {
    EXPECT_TRUE(enrichment_running_flag().try_claim());
    run_enrichment_thread(
        EnrichmentJob{.catalogue_path = data_.data_dir() / "sorvi.db",
                      .data_dir = data_.data_dir(),
                      .session_id = "e2e",
                      .mode = EnrichmentMode::kFull,
                      .events = events_,
                      .ai = make_local_enrichment_ai(data_.settings()),
                      .geocoder = std::make_shared<places::Geocoder>(
                          testing::local_geocoder_options(service_), pacer_)},
        JobFlagRelease(enrichment_running_flag()));
    const std::vector<std::string> done = events_->payloads_of("enrichment-done");
    EXPECT_EQ(done.size(), 1u);
    const Json payload = Json::parse(done.back());
    events_ = std::make_shared<RecordingEventSink>();
    return payload;
  }

  template <class T, class Body>
  T with_catalog(Body body) {
    Result<db::CatalogDb> catalog = db::open_database(data_.data_dir() / "sorvi.db");
    if (!catalog) throw std::runtime_error(catalog.error().full_text());
    return body(*catalog);
  }

  MediaItem row_of(const fs::path& file) {
    return with_catalog<MediaItem>([&](db::CatalogDb& catalog) {
      Result<std::optional<MediaItem>> row = db::get_media_item_by_path(catalog, file.string());
      EXPECT_TRUE(row && *row) << file;
      return row && *row ? **row : MediaItem{};
    });
  }

  sorvi::testing::RealClipData data_;
  sorvi::testing::FakeGeocoder service_;
  places::RequestPacer pacer_{std::chrono::milliseconds(0)};
  std::shared_ptr<RecordingEventSink> events_ = std::make_shared<RecordingEventSink>();
};

TEST_F(EnrichmentPipeline, FindsFacesLabelsScenesNamesPlacesAndMatchesPeople) {
  const fs::path face = face_photo("face.jpg");
  run_ok({kExiftool, "-q", "-overwrite_original", "-GPSLatitude=60.17", "-GPSLatitudeRef=N",
          "-GPSLongitude=24.94", "-GPSLongitudeRef=E", face.string()});
  // Blue enough for the scene labels, too green for the face detector.
  const fs::path sea = data_.picture("sea.jpg", "#0096FF");
  const fs::path clip = library() / "face.mp4";
  run_ok({kFfmpeg, "-nostdin", "-v", "error", "-f", "lavfi", "-i",
          "color=c=white:s=640x480:d=2:r=25,drawbox=x=96:y=96:w=32:h=24:color=blue:t=fill",
          "-pix_fmt", "yuv444p", clip.string()});
  index({face, sea, clip});

  EXPECT_EQ(enrich(), Json::parse(R"({"mediaTotal":3,"photosTotal":2,"facesRan":3,"clipRan":3,
      "placesRan":1,"matchedFaces":0,"sessionId":"e2e","ok":true})"));

  const MediaItem face_row = row_of(face);
  EXPECT_EQ(face_row.face_count, 1);
  EXPECT_EQ(face_row.place_city, "Helsinki");
  EXPECT_EQ(face_row.place_country, "Finland");
  const MediaItem sea_row = row_of(sea);
  EXPECT_EQ(sea_row.face_count, 0);
  ASSERT_TRUE(sea_row.scene_tags);
  EXPECT_EQ(Json::parse(*sea_row.scene_tags).at(0).at("label"), "beach");
  EXPECT_EQ(sea_row.indoor_outdoor, "outdoor");
  EXPECT_TRUE(sea_row.aesthetic_score);
  EXPECT_EQ(row_of(clip).face_count, 1);
  EXPECT_TRUE(row_of(clip).scene_tags);  // through the thumbnail its first frame made
  const std::vector<FaceRecord> faces = with_catalog<std::vector<FaceRecord>>(
      [&](db::CatalogDb& catalog) { return db::list_faces_for_media(catalog, face_row.id).value(); });
  ASSERT_EQ(faces.size(), 1u);
  ASSERT_TRUE(faces[0].face_preview_path);
  EXPECT_TRUE(fs::exists(*faces[0].face_preview_path));
  // Each analysed item has the worker's 512-dimensional image embedding.
  EXPECT_EQ(with_catalog<std::vector<std::int64_t>>([&](db::CatalogDb& catalog) {
              std::vector<std::int64_t> ids;
              EXPECT_TRUE(db::visit_clip_embeddings(
                  catalog, 512, [&](std::int64_t id, std::string_view) { ids.push_back(id); }));
              return ids;
            }),
            (std::vector<std::int64_t>{face_row.id, sea_row.id, row_of(clip).id}));

  // Named, the face is the reference the next run matches the video's face and the new
  // photo's with; items already done are not looked at again.
  with_catalog<int>([&](db::CatalogDb& catalog) {
    const std::int64_t ann = db::insert_person(catalog, "Ann").value();
    EXPECT_TRUE(db::set_face_person(catalog, faces[0].id, ann, std::nullopt));
    return 0;
  });
  const fs::path again = face_photo("again.jpg");
  index({again});
  EXPECT_EQ(enrich(), Json::parse(R"({"mediaTotal":4,"photosTotal":3,"facesRan":1,"clipRan":1,
      "placesRan":0,"matchedFaces":2,"sessionId":"e2e","ok":true})"));
}

}  // namespace
}  // namespace sorvi::enrich
