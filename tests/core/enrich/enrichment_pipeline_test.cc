// The enrichment job end to end with the real worker scripts on the synthetic models
// (workers/tests/README.md: a blue cell of the detector's grid is a face; a solid blue
// picture is a "beach", outdoors), a library indexed as the scan indexes it, and a
// local geocoding service. Nothing here can reach the network: models "download" from
// a closed loopback port and no host interpreter is tried.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/json_codec.h"
#include "core/ai/face_indexing.h"
#include "core/ai/face_preview.h"
#include "core/ai/scene_labels.h"
#include "core/analysis/aesthetic_score.h"
#include "core/db/open_database.h"
#include "core/db_engine/embedding_blob.h"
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
using sorvi::testing::read_file;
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
            "rectangle 96,96 127,127", path.string()});
    return path;
  }

  // A 1280 x 960 picture (large enough for the decoder to shrink, were it asked to) of
  // `background` with a face (a blue cell of the detector's grid) at each of the cells,
  // given as column and row.
  fs::path faces_on(const std::string& name, const std::string& background,
                    const std::vector<std::pair<int, int>>& cells) const {
    const fs::path path = library() / name;
    std::vector<std::string> argv{kConvert, "-size", "1280x960", "xc:" + background, "-fill",
                                  "blue"};
    for (const auto& [column, row] : cells) {
      argv.push_back("-draw");
      argv.push_back(fmt::format("rectangle {},{} {},{}", 64 * column, 64 * row,
                                 64 * column + 63, 64 * row + 63));
    }
    argv.push_back(path.string());
    run_ok(argv);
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
    // The user has turned online place look-ups on.
    const Status online = catalog->lock()->exec(
        "INSERT OR REPLACE INTO settings (key, value) VALUES ('place_names_online_lookup', 'true')");
    ASSERT_TRUE(online) << online.error().full_text();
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
  EXPECT_TRUE(fs::exists(data_.data_dir() / *faces[0].face_preview_path));
  // Each analysed item has the worker's 512-dimensional image embedding.
  EXPECT_EQ(with_catalog<std::vector<std::int64_t>>([&](db::CatalogDb& catalog) {
              std::vector<std::int64_t> ids;
              EXPECT_TRUE(db::visit_clip_embeddings(
                  catalog, 512, [&](std::int64_t id, std::string_view) { ids.push_back(id); }));
              return ids;
            }),
            (std::vector<std::int64_t>{face_row.id, sea_row.id, row_of(clip).id}));

  // Named, the face is the reference the next run matches the new photo's face with;
  // items already done are not looked at again. The video's face, a cell three quarters
  // blue, is one the detector is unsure of (0.75): shown on its frame, never matched.
  with_catalog<int>([&](db::CatalogDb& catalog) {
    const std::int64_t ann = db::insert_person(catalog, "Ann").value();
    EXPECT_TRUE(db::set_face_person(catalog, faces[0].id, ann, std::nullopt));
    return 0;
  });
  const fs::path again = face_photo("again.jpg");
  index({again});
  EXPECT_EQ(enrich(), Json::parse(R"({"mediaTotal":4,"photosTotal":3,"facesRan":1,"clipRan":1,
      "placesRan":0,"matchedFaces":1,"sessionId":"e2e","ok":true})"));
  const std::vector<FaceRecord> video_faces = with_catalog<std::vector<FaceRecord>>(
      [&](db::CatalogDb& catalog) { return db::list_faces_for_media(catalog, row_of(clip).id).value(); });
  ASSERT_EQ(video_faces.size(), 1u);
  EXPECT_FALSE(video_faces[0].person_id);
}

// Regression: a photo edited outside Sorvi kept the faces of its earlier picture (a
// person cropped away still listed, drawn outside the picture and counted), and the job
// never looked at it again. Now the next scan's new picture makes the job find its faces
// again; the name moves with the crop to the face found there.
// The workers' Pillow cannot open HEIF, what phones save: every such photo failed both
// steps ("cannot identify image file") and the run ended with an error.
TEST_F(EnrichmentPipeline, APhonesHeifPhotoGetsItsFacesAndScenesThroughTheCoresDecoding) {
  // The face of face_photo(), in true colour: heif-enc loses a palette PNG's colours.
  const fs::path png = library() / "face.png";
  run_ok({kConvert, "-size", "640x480", "xc:white", "-fill", "blue", "-draw",
          "rectangle 96,96 127,127", "PNG24:" + png.string()});
  const fs::path heif = library() / "IMG_0001.HEIC";
  run_ok({sorvi::testing::kHeifEnc, "-q", "90", "-o", heif.string(), png.string()});
  fs::remove(png);
  index({heif});

  EXPECT_EQ(enrich(), Json::parse(R"({"mediaTotal":1,"photosTotal":1,"facesRan":1,"clipRan":1,
      "placesRan":0,"matchedFaces":0,"sessionId":"e2e","ok":true})"));
  const MediaItem row = row_of(heif);
  EXPECT_EQ(row.face_count, 1);
  EXPECT_TRUE(row.scene_tags);
  const std::vector<FaceRecord> faces = with_catalog<std::vector<FaceRecord>>(
      [&](db::CatalogDb& catalog) { return db::list_faces_for_media(catalog, row.id).value(); });
  ASSERT_EQ(faces.size(), 1u);
  // Measured in the photo's own pixels, where the face was drawn.
  EXPECT_EQ(faces[0].bbox, (std::vector<float>{96, 96, 32, 32}));
  ASSERT_TRUE(faces[0].face_preview_path);
  EXPECT_TRUE(fs::exists(data_.data_dir() / *faces[0].face_preview_path));
  // The whole-size picture the worker looked at is not kept.
  const fs::path stand_ins = thumbs() / "face_stand_ins";
  EXPECT_TRUE(!fs::exists(stand_ins) || fs::is_empty(stand_ins));
}

TEST_F(EnrichmentPipeline, AnEditedPhotosFacesAreFoundAgainWithTheirNames) {
  const fs::path photo = faces_on("group.jpg", "white", {{2, 2}, {15, 10}});
  index({photo});
  ASSERT_EQ(enrich().at("facesRan"), 1);
  const auto faces_of = [&](std::int64_t media) {
    return with_catalog<std::vector<FaceRecord>>(
        [&](db::CatalogDb& catalog) { return db::list_faces_for_media(catalog, media).value(); });
  };
  const std::int64_t id = row_of(photo).id;
  const std::vector<FaceRecord> before = faces_of(id);
  ASSERT_EQ(before.size(), 2u);
  const std::int64_t ann = with_catalog<std::int64_t>([&](db::CatalogDb& catalog) {
    const std::int64_t person = db::insert_person(catalog, "Ann").value();
    const std::int64_t bo = db::insert_person(catalog, "Bo").value();
    EXPECT_TRUE(db::set_face_person(catalog, before[0].id, person, std::nullopt));
    EXPECT_TRUE(db::set_face_person(catalog, before[1].id, bo, std::nullopt));
    return person;
  });

  // The top 64 pixels and Bo cropped off: Ann is now 64 pixels higher.
  run_ok({kConvert, photo.string(), "-crop", "1280x576+0+64", "+repage", photo.string()});
  index({photo});
  EXPECT_EQ(enrich().at("facesRan"), 1);
  const std::vector<FaceRecord> after = faces_of(id);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].id, before[0].id);
  EXPECT_EQ(after[0].person_id, ann);
  EXPECT_EQ(after[0].bbox, (std::vector<float>{128, 64, 64, 64}));
  EXPECT_EQ(row_of(photo).face_count, 1);
  const std::vector<PersonSummary> people = with_catalog<std::vector<PersonSummary>>(
      [&](db::CatalogDb& catalog) { return db::list_people_with_counts(catalog).value(); });
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0].face_count, 1);  // Ann
  EXPECT_EQ(people[1].face_count, 0);  // Bo, cropped away, named still

  // Found again once: the next run leaves the photo alone.
  EXPECT_EQ(enrich().at("facesRan"), 0);
}

// Regression: a photo in which no face was found (saved sideways) was never looked at
// again after the user turned it upright: only faces recorded their picture.
TEST_F(EnrichmentPipeline, APhotoWithoutFacesIsLookedAtAgainWhenItsPictureChanges) {
  // Upright, 640 x 496, the face sits on the detector's grid; saved a quarter turn
  // clockwise, 496 x 640, it lies half across two cells, too faint to be a face.
  const fs::path photo = library() / "sideways.jpg";
  run_ok({kConvert, "-size", "640x496", "xc:white", "-fill", "blue", "-draw",
          "rectangle 96,128 127,159", "-rotate", "90", photo.string()});
  index({photo});
  ASSERT_EQ(enrich().at("facesRan"), 1);
  EXPECT_EQ(row_of(photo).face_count, 0);
  EXPECT_EQ(enrich().at("facesRan"), 0);

  run_ok({kConvert, photo.string(), "-rotate", "-90", photo.string()});
  // Turned upright it keeps its byte size; a person does so later than the second it was
  // indexed in, which is what tells the indexer the file changed.
  fs::last_write_time(photo, fs::last_write_time(photo) + std::chrono::seconds(2));
  index({photo});
  EXPECT_EQ(enrich().at("facesRan"), 1);
  EXPECT_EQ(row_of(photo).face_count, 1);
  // Looked at once: the next run leaves it alone.
  EXPECT_EQ(enrich().at("facesRan"), 0);
}

// The job sends the next photo to the workers while it stores the one before, decodes
// only the part of a photo its previews need, and prepares the aesthetic score on a
// thread of its own: what each item gets must still be what that item alone gives (the
// previews byte for byte those of the whole picture), in the order of the items.
TEST_F(EnrichmentPipeline, StoresWhatEachItemAloneGivesAndReportsTheItemsInOrder) {
  std::vector<fs::path> files{
      faces_on("one.jpg", "white", {{3, 4}}),
      data_.picture("sea.jpg", "#0096FF", "1280x960"),
      faces_on("two.jpg", "red", {{3, 4}, {12, 10}}),
      faces_on("turned.jpg", "white", {{15, 3}}),
      library() / "face.mp4",
      faces_on("green.jpg", "green", {{8, 8}}),
  };
  // Stored sideways: the faces and their previews are in the upright picture.
  run_ok({kExiftool, "-q", "-overwrite_original", "-Orientation=6", "-n", files[3].string()});
  run_ok({kFfmpeg, "-nostdin", "-v", "error", "-f", "lavfi", "-i",
          "color=c=white:s=640x480:d=1:r=25,drawbox=x=96:y=96:w=32:h=24:color=blue:t=fill",
          "-pix_fmt", "yuv444p", files[4].string()});
  index(files);

  Result<db::CatalogDb> catalog = db::open_database(data_.data_dir() / "sorvi.db");
  ASSERT_TRUE(catalog) << catalog.error().full_text();
  RecordingEventSink events;
  const std::shared_ptr<EnrichmentAi> ai = make_local_enrichment_ai(data_.settings());
  const places::Geocoder geocoder(testing::local_geocoder_options(service_), pacer_);
  // Each reading of the clock is 300 ms on: every item gets its event.
  SteadyClock::time_point now{};
  const EnrichmentServices services{.ai = *ai, .geocoder = geocoder, .events = events,
                                    .now = [&] { return now += std::chrono::milliseconds(300); }};
  Result<EnrichmentOutcome> outcome =
      run_enrichment(*catalog, data_.data_dir(), thumbs(), "e2e", EnrichmentMode::kFull, services);
  ASSERT_TRUE(outcome) << outcome.error().full_text();
  EXPECT_EQ(*outcome, (EnrichmentOutcome{.media_total = 6, .photos_total = 5, .faces_ran = 6,
                                         .clip_ran = 6}));

  std::vector<std::string> lines;
  for (const RecordedEvent& event : events.events()) {
    const Json payload = Json::parse(event.payload_json);
    std::string text = payload["currentPath"].get<std::string>();
    if (text.starts_with(library().string())) text = fs::path(text).filename().string();
    lines.push_back(fmt::format("{}/{} {}", payload["done"].get<int>(),
                                payload["total"].get<int>(), text));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "0/6 Queued 6 item(s) - loading face models...", "0/6 Face models ready.",
                       "0/6 Processing your library (faces, tags, places per item)...",
                       "0/6 Loading scene-tag AI (first run can take a minute)...",
                       "1/6 one.jpg", "2/6 sea.jpg", "3/6 two.jpg", "4/6 turned.jpg",
                       "5/6 face.mp4", "6/6 green.jpg",
                       "6/6 Matching unnamed faces to known people..."}));

  // Each photo again, alone, with workers of its own.
  Result<ai::FaceWorker> face_worker = ai::start_face_stream_worker(data_.data_dir(),
                                                                    data_.settings());
  ASSERT_TRUE(face_worker) << face_worker.error().full_text();
  Result<ai::ClipWorker> clip_worker = ai::run_clip_worker(data_.data_dir(), data_.settings());
  ASSERT_TRUE(clip_worker) << clip_worker.error().full_text();
  const fs::path expected_preview = data_.catalog_dir() / "expected.jpg";
  std::int64_t last_face_id = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const MediaItem row = row_of(file);
    // Faces are stored in the order of the items.
    Result<db::Statement> stored = catalog->lock()->query(
        "SELECT id, bbox_json, embedding, face_preview_path FROM face_instances "
        "WHERE media_item_id = ?1 ORDER BY id",
        row.id);
    ASSERT_TRUE(stored);
    std::vector<std::int64_t> ids;
    std::vector<std::string> boxes, embeddings, previews;
    while (stored->step().value_or(false)) {
      ids.push_back(stored->column_int(0).value());
      boxes.push_back(stored->column_text(1).value());
      embeddings.push_back(stored->column_blob(2).value());
      previews.push_back(read_file(data_.data_dir() / stored->column_text(3).value()));
    }
    EXPECT_EQ(row.face_count, static_cast<std::int32_t>(ids.size()));
    ASSERT_FALSE(ids.empty() && file.filename() != "sea.jpg");
    if (!ids.empty()) {
      EXPECT_GT(ids.front(), last_face_id);
      last_face_id = ids.back();
    }
    if (row.media_type != "photo") continue;

    Result<std::vector<PythonFaceRecord>> faces = ai::face_stream_request(*face_worker, file);
    ASSERT_TRUE(faces) << faces.error().full_text();
    ASSERT_EQ(faces->size(), ids.size());
    for (std::size_t i = 0; i < faces->size(); ++i) {
      const PythonFaceRecord& face = (*faces)[i];
      EXPECT_EQ(boxes[i], ai::face_box_json(face.bbox));
      EXPECT_EQ(embeddings[i], db::encode_half_embedding(face.embedding));
      ASSERT_TRUE(ai::write_face_preview(file, face.bbox, expected_preview));
      EXPECT_TRUE(previews[i] == read_file(expected_preview)) << "preview " << i;
    }

    Result<ai::ClipImageResult> answer = ai::clip_worker_analyze(*clip_worker, file);
    ASSERT_TRUE(answer) << answer.error().full_text();
    std::optional<ai::ClipAnalysis> analysis = ai::analysis_of(*answer);
    ASSERT_TRUE(analysis);
    const ai::SceneUpdate alone = ai::scene_update_for(row, *analysis, file);
    ASSERT_TRUE(alone.item.aesthetic_score);
    EXPECT_EQ(row.aesthetic_score, alone.item.aesthetic_score);
    EXPECT_EQ(row.scene_tags, alone.item.scene_tags);
    EXPECT_EQ(row.indoor_outdoor, alone.item.indoor_outdoor);
    Result<db::Statement> embedding = catalog->lock()->query(
        "SELECT clip_embedding FROM media_items WHERE id = ?1", row.id);
    ASSERT_TRUE(embedding && embedding->step().value_or(false));
    EXPECT_EQ(embedding->column_blob(0).value(), db::encode_embedding(*analysis->image_embedding));
  }
}

}  // namespace
}  // namespace sorvi::enrich
