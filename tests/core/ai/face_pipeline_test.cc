// Faces end to end: the real worker script in a private environment made from the
// local wheels, on the synthetic models (a face is a blue cell of the detector's
// 32-pixel grid; the embedding reads the magenta marks of the aligned face). Pictures
// and videos are drawn with ImageMagick and ffmpeg.
//
// The data directory with the environment and the models is kept in the build tree
// (SORVI_FACE_PIPELINE_DATA) and made once, under a file lock, so the test programs
// that ctest runs side by side share it. The model addresses point at a closed
// loopback port: nothing here can reach the network.
//
// Starting a worker loads the models, which takes longer than anything a case checks,
// so the cases that only need faces found share one stream worker; the command body
// runs once per picture where the case is about that run, and a case that kills its
// worker starts its own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/ai/face_indexing.h"
#include "core/ai/face_matching.h"
#include "core/ai/face_models.h"
#include "core/ai/face_worker.h"
#include "core/ai/people_overview.h"
#include "core/ai/worker_scripts.h"
#include "core/db/open_database.h"
#include "core/db/face_queries.h"
#include "core/db/face_store.h"
#include "core/db/media_store.h"
#include "core/db/people_store.h"
#include "core/media/image_info.h"
#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::kConvert;
using sorvi::testing::kExiftool;
using sorvi::testing::kFfmpeg;
using sorvi::testing::run_ok;
using sorvi::testing::ScratchDir;

const fs::path kDataDir = SORVI_FACE_PIPELINE_DATA;

AiSettings offline_settings() {
  AiSettings settings;
  settings.models = model_sources_at("http://127.0.0.1:9", settings.models);
  settings.download.allow_loopback_http = true;
  settings.download.attempts = 1;
  return settings;
}

// Makes the shared data directory ready once: the synthetic models and the private
// environment with the worker script.
void prepare_data_dir() {
  fs::create_directories(kDataDir);
  const int lock = ::open((kDataDir / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const FaceModelsStatus models = face_models_status(kDataDir);
  if (!models.yunet || !models.recognizer) {
    run_ok({SORVI_WORKERS_PYTHON, "-B", SORVI_SYNTHETIC_MODELS, kDataDir.string()});
  }
  // pip installs from the local wheels only, and keeps no cache in the home folder.
  ::setenv("PIP_NO_INDEX", "1", 1);
  ::setenv("PIP_FIND_LINKS", SORVI_WHEELS_DIR, 1);
  ::setenv("PIP_NO_CACHE_DIR", "1", 1);
  Result<WorkerProgram> program = ensure_face_worker_script(kDataDir, offline_settings());
  ::close(lock);
  ASSERT_TRUE(program) << program.error().full_text();
}

// A face: the detector's cell (col, row) of a picture, and where its magenta mark is.
// Faces marked differently are far apart (left and right thirds: a cosine of 0.21, each
// against the bottom half: 0.25); a plain face is close to each (0.76). A mark in the
// centre looks the same turned or mirrored, as a real face does to a recogniser that
// aligns it by its eyes.
enum class Mark { none, left_third, right_third, bottom_half, centre };
struct Face {
  int col, row;
  Mark mark = Mark::none;
};

// The ImageMagick drawing arguments of faces in a width x height picture, whose cells
// are squares of the detector's 32 pixels at the scale the picture reaches it with
// (its longer side to 640).
std::vector<std::string> face_drawing(int width, int height, const std::vector<Face>& faces) {
  std::vector<std::string> args;
  const int cw = 32 * std::max(width, height) / 640, ch = cw, third = cw / 3;
  for (const Face& f : faces) {
    const int x = f.col * cw, y = f.row * ch;
    args.insert(args.end(), {"-fill", "blue", "-draw",
                             fmt::format("rectangle {},{} {},{}", x, y, x + cw - 1, y + ch - 1)});
    if (f.mark == Mark::none) continue;
    if (f.mark == Mark::centre) {
      args.insert(args.end(), {"-fill", "magenta", "-draw",
                               fmt::format("rectangle {},{} {},{}", x + third + 1, y + third + 1,
                                           x + cw - third - 2, y + ch - third - 2)});
      continue;
    }
    const int mx = f.mark == Mark::right_third ? x + cw - third : x;
    const int my = f.mark == Mark::bottom_half ? y + ch / 2 : y;
    const int mw = f.mark == Mark::bottom_half ? cw : third;
    args.insert(args.end(),
                {"-fill", "magenta", "-draw",
                 fmt::format("rectangle {},{} {},{}", mx, my, mx + mw - 1, y + ch - 1)});
  }
  return args;
}

// A 640 x 480 JPEG of faces on white; with `sideways`, stored turned a quarter to the
// left and tagged with orientation 6, so it is upright only when the tag is applied.
fs::path draw_photo(const fs::path& path, const std::vector<Face>& faces, bool sideways = false) {
  std::vector<std::string> args{kConvert, "-size", "640x480", "xc:white"};
  for (std::string& a : face_drawing(640, 480, faces)) args.push_back(std::move(a));
  if (sideways) args.insert(args.end(), {"-rotate", "-90"});
  args.insert(args.end(), {"-quality", "95", path.string()});
  run_ok(args);
  if (sideways)
    run_ok({kExiftool, "-q", "-overwrite_original", "-n", "-Orientation=6", path.string()});
  return path;
}

class FacePipeline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prepare_data_dir(); }
  static void TearDownTestSuite() { shared_worker_.reset(); }

  // The stream worker the cases share, started on first use. Always called on the
  // thread that runs the cases: a worker is killed when the thread that started it ends.
  static FaceWorker& shared_worker() {
    if (!shared_worker_) {
      Result<FaceWorker> started = start_face_stream_worker(kDataDir, offline_settings());
      if (!started) throw std::runtime_error(started.error().full_text());
      shared_worker_.emplace(std::move(*started));
    }
    return *shared_worker_;
  }

  FacePipeline() : shared_(db::make_shared_db(open())) {}

  db::CatalogDb open() {
    Result<db::CatalogDb> db = db::open_database(dir_ / "sorvi.db");
    if (!db) throw std::runtime_error(db.error().full_text());
    return std::move(*db);
  }

  // The catalogue, for the test's own reads and writes between the calls under test.
  db::CatalogDb& catalogue() { return *shared_->lock_or_panic(); }

  MediaItem add(const fs::path& path, const std::string& type = "photo") {
    MediaItem item;
    item.file_path = path.string();
    item.file_name = path.filename().string();
    item.media_type = type;
    item.id = *db::upsert_media_item(catalogue(), item);
    return item;
  }

  // The face indexing command's body, the faces found by the shared worker.
  Result<FaceIndexResult> index(const MediaItem& item, std::optional<double> frame = std::nullopt,
                                std::optional<bool> merge = std::nullopt) {
    FaceWorker& worker = shared_worker();
    return face_index_media_blocking(
        kDataDir, offline_settings(), thumbs_, shared_, item, item.id, frame, merge,
        [&worker](const fs::path& image) { return face_stream_request(worker, image); });
  }

  // The same body as the command runs it: a worker run of its own for the picture.
  Result<FaceIndexResult> index_one_shot(const MediaItem& item) {
    return face_index_media_blocking(kDataDir, offline_settings(), thumbs_, shared_, item, item.id,
                                     std::nullopt, std::nullopt);
  }

  std::vector<FaceRecord> faces_of(std::int64_t media) {
    return db::list_faces_for_media(catalogue(), media).value_or(std::vector<FaceRecord>{});
  }

  std::vector<fs::path> preview_files() {
    std::vector<fs::path> files;
    if (fs::exists(thumbs_ / "face_previews")) {
      for (const auto& entry : fs::directory_iterator(thumbs_ / "face_previews"))
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  std::int64_t embedding_bytes(std::int64_t face_id) {
    auto connection = catalogue().lock();
    Result<db::Statement> select =
        connection->query("SELECT length(embedding) FROM face_instances WHERE id = ?1", face_id);
    if (!select || !select->step().value_or(false)) return -1;
    return select->column_int(0).value_or(-1);
  }

  std::optional<std::int32_t> face_count(std::int64_t media) {
    return (*db::get_media_item_by_id(catalogue(), media))->face_count;
  }

  ScratchDir dir_;
  fs::path thumbs_ = dir_ / "thumbs";
  db::SharedDb shared_;

 private:
  static inline std::optional<FaceWorker> shared_worker_;
};

std::vector<std::vector<float>> sorted_boxes(const std::vector<FaceRecord>& faces) {
  std::vector<std::vector<float>> boxes;
  for (const FaceRecord& face : faces) boxes.push_back(face.bbox);
  std::sort(boxes.begin(), boxes.end());
  return boxes;
}

TEST_F(FacePipeline, AnOrientedPhotoGivesUprightBoxesEmbeddingsAndPreviews) {
  const MediaItem item = add(draw_photo(
      dir_ / "sideways.jpg", {{3, 4, Mark::left_third}, {12, 10, Mark::right_third}}, true));
  Result<FaceIndexResult> result = index(item, 2.0, true);
  ASSERT_TRUE(result) << result.error().full_text();
  EXPECT_EQ(result->count, 2u);
  EXPECT_FALSE(result->frame_preview_path);  // a photo: no frame, whatever was asked
  EXPECT_FALSE(result->indexed_frame_secs);

  const std::vector<FaceRecord> faces = faces_of(item.id);
  ASSERT_EQ(faces.size(), 2u);
  // Cells of 32 x 32 pixels in the upright 640 x 480 picture.
  EXPECT_EQ(sorted_boxes(faces),
            (std::vector<std::vector<float>>{{96, 128, 32, 32}, {384, 320, 32, 32}}));
  for (const FaceRecord& face : faces) {
    EXPECT_EQ(embedding_bytes(face.id), 1 + 512 * 2);  // a tag and 512 half floats
    const fs::path preview = thumbs_ / "face_previews" / fmt::format("{}.jpg", face.id);
    EXPECT_EQ(face.face_preview_path, fmt::format("thumbs/face_previews/{}.jpg", face.id));
    Result<media::ImageInfo> info = media::read_image_info(preview);
    ASSERT_TRUE(info) << info.error().full_text();
    EXPECT_EQ(info->width, 256u);
    EXPECT_EQ(info->height, 256u);
  }
  EXPECT_EQ(face_count(item.id), 2);

  // Indexing the unchanged photo again finds the same faces: they keep their ids and
  // get their previews made anew, in place of any kept elsewhere (marked ".old" here).
  ASSERT_TRUE(catalogue().lock()->execute(
      "UPDATE face_instances SET face_preview_path = face_preview_path || '.old'"));
  for (const fs::path& preview : preview_files()) fs::rename(preview, preview.string() + ".old");
  Result<FaceIndexResult> again = index(item);
  ASSERT_TRUE(again) << again.error().full_text();
  EXPECT_EQ(again->count, 2u);
  const std::vector<FaceRecord> found_again = faces_of(item.id);
  ASSERT_EQ(found_again.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(found_again[i].id, faces[i].id);
  EXPECT_EQ(preview_files().size(), 2u);
  for (const fs::path& preview : preview_files()) EXPECT_EQ(preview.extension(), ".jpg");
  EXPECT_EQ(face_count(item.id), 2);
}

// Regression: detecting the faces of a photo cropped outside Sorvi dropped the names of
// its faces, so a person could lose their only named face to a few pixels.
TEST_F(FacePipeline, DetectingFacesOnAnEditedPhotoKeepsTheirNames) {
  const fs::path path =
      draw_photo(dir_ / "pair.jpg", {{3, 4, Mark::left_third}, {12, 10, Mark::right_third}});
  const MediaItem item = add(path);
  const auto scanned = [&](int height, std::string_view look) {
    ASSERT_TRUE(catalogue().lock()->execute(
        "UPDATE media_items SET width = 640, height = ?1, phash = ?2 WHERE id = ?3", height, look,
        item.id));
  };
  scanned(480, "before");
  ASSERT_TRUE(index(item));
  const std::vector<FaceRecord> before = faces_of(item.id);
  ASSERT_EQ(before.size(), 2u);
  const std::int64_t ann = *db::insert_person(catalogue(), "Ann");
  const std::int64_t bo = *db::insert_person(catalogue(), "Bo");
  ASSERT_TRUE(db::set_face_person(catalogue(), before[0].id, ann, std::nullopt));
  ASSERT_TRUE(db::set_face_person(catalogue(), before[1].id, bo, std::nullopt));

  // The top 32 pixels cropped off: both faces one cell higher.
  run_ok({kConvert, path.string(), "-crop", "640x448+0+32", "+repage", path.string()});
  scanned(448, "after");
  Result<FaceIndexResult> again = index(item);
  ASSERT_TRUE(again) << again.error().full_text();
  EXPECT_EQ(again->count, 2u);
  const std::vector<FaceRecord> after = faces_of(item.id);
  ASSERT_EQ(after.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(after[i].id, before[i].id);
    EXPECT_EQ(after[i].bbox[1], before[i].bbox[1] - 32);
  }
  EXPECT_EQ(after[0].person_id, ann);
  EXPECT_EQ(after[1].person_id, bo);
  EXPECT_EQ(face_count(item.id), 2);
}

// Regression: a photo turned or mirrored outside Sorvi kept its named faces where they had
// been, one name on the other person's face and the other off the picture.
TEST_F(FacePipeline, ATurnedOrMirroredPhotoKeepsItsNamesOnTheRightFaces) {
  const struct {
    const char* name;
    std::vector<std::string> edit;  // ImageMagick's
    int width, height;
    std::vector<float> ann, bo;      // where they are now
  } cases[] = {
      {"a quarter turn clockwise", {"-rotate", "90"}, 480, 640, {320, 96, 32, 32},
       {128, 384, 32, 32}},
      {"a quarter turn counter-clockwise", {"-rotate", "-90"}, 480, 640, {128, 512, 32, 32},
       {320, 224, 32, 32}},
      {"mirrored", {"-flop"}, 640, 480, {512, 128, 32, 32}, {224, 320, 32, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = draw_photo(dir_ / fmt::format("{}.jpg", c.name),
                                     {{3, 4, Mark::none}, {12, 10, Mark::centre}});
    const MediaItem item = add(path);
    const auto scanned = [&](int width, int height, std::string_view look) {
      ASSERT_TRUE(catalogue().lock()->execute(
          "UPDATE media_items SET width = ?1, height = ?2, phash = ?3 WHERE id = ?4", width,
          height, look, item.id));
    };
    scanned(640, 480, "before");
    ASSERT_TRUE(index(item));
    const std::vector<FaceRecord> before = faces_of(item.id);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0].bbox, (std::vector<float>{96, 128, 32, 32}));
    const std::int64_t ann = *db::insert_person(catalogue(), fmt::format("Ann {}", c.name));
    const std::int64_t bo = *db::insert_person(catalogue(), fmt::format("Bo {}", c.name));
    ASSERT_TRUE(db::set_face_person(catalogue(), before[0].id, ann, std::nullopt));
    ASSERT_TRUE(db::set_face_person(catalogue(), before[1].id, bo, std::nullopt));

    std::vector<std::string> edit{kConvert, path.string()};
    edit.insert(edit.end(), c.edit.begin(), c.edit.end());
    edit.push_back(path.string());
    run_ok(edit);
    scanned(c.width, c.height, "after");
    Result<FaceIndexResult> again = index(item);
    ASSERT_TRUE(again) << again.error().full_text();
    EXPECT_EQ(again->count, 2u);
    const std::vector<FaceRecord> after = faces_of(item.id);
    ASSERT_EQ(after.size(), 2u);
    for (const FaceRecord& face : after) {
      SCOPED_TRACE(face.id);
      EXPECT_EQ(face.person_id, face.id == before[0].id ? ann : bo);
      EXPECT_EQ(face.bbox, face.person_id == ann ? c.ann : c.bo);
    }
    EXPECT_EQ(face_count(item.id), 2);
  }
}

TEST_F(FacePipeline, AVideoFrameAtATimeAddsItsFacesWhenMerging) {
  // White for a second, then two faces.
  const fs::path video = dir_ / "faces.mp4";
  run_ok({kFfmpeg, "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
          "color=c=white:s=640x480:r=25:d=3", "-vf",
          "drawbox=x=96:y=96:w=32:h=32:color=blue:t=fill:enable='gte(t,1)',"
          "drawbox=x=384:y=256:w=32:h=32:color=blue:t=fill:enable='gte(t,1)',"
          "drawbox=x=384:y=256:w=10:h=32:color=magenta:t=fill:enable='gte(t,1)'",
          "-pix_fmt", "yuv420p", video.string()});
  const MediaItem item = add(video, "video");

  Result<FaceIndexResult> first = index(item);
  ASSERT_TRUE(first) << first.error().full_text();
  EXPECT_EQ(first->count, 0u);
  EXPECT_FALSE(first->frame_preview_path);
  EXPECT_FALSE(first->indexed_frame_secs);
  EXPECT_EQ(face_count(item.id), 0);
  // The first frame gave the row its size and a thumbnail.
  const MediaItem stored = **db::get_media_item_by_id(catalogue(), item.id);
  EXPECT_EQ(stored.width, 640);
  EXPECT_EQ(stored.height, 480);
  ASSERT_TRUE(stored.thumbnail_path);
  EXPECT_TRUE(stored.thumbnail_path->ends_with("_512_o3.jpg"));

  // The same frame looked at again finds the same two faces, not two more.
  for (std::uint64_t rows : {2u, 2u}) {
    Result<FaceIndexResult> at = index(item, 1.5, true);
    ASSERT_TRUE(at) << at.error().full_text();
    EXPECT_EQ(at->count, 2u);
    ASSERT_TRUE(at->frame_preview_path);
    EXPECT_TRUE(at->frame_preview_path->ends_with("_at_1500ms.jpg"));
    EXPECT_TRUE(fs::is_regular_file(*at->frame_preview_path));
    EXPECT_EQ(at->indexed_frame_secs, 1.5);
    const std::vector<FaceRecord> faces = faces_of(item.id);
    ASSERT_EQ(faces.size(), rows);
    for (const FaceRecord& face : faces) EXPECT_EQ(face.source_frame_secs, 1.5);
    EXPECT_EQ(sorted_boxes(faces).front(), (std::vector<float>{96, 96, 32, 32}));
    EXPECT_EQ(face_count(item.id), static_cast<std::int32_t>(rows));
  }
}

TEST_F(FacePipeline, AStreamWorkerIndexesAndTheFacesMatchAndGroup) {
  FaceWorker& worker = shared_worker();
  EXPECT_EQ(worker.provider(), "CPUExecutionProvider");

  // The same two people in two photos, at other places; a third person once.
  MediaItem one =
      add(draw_photo(dir_ / "one.jpg", {{2, 2, Mark::left_third}, {10, 12, Mark::right_third}}));
  MediaItem two =
      add(draw_photo(dir_ / "two.jpg", {{15, 3, Mark::left_third}, {5, 13, Mark::right_third}}));
  MediaItem three = add(draw_photo(dir_ / "three.jpg", {{8, 8, Mark::bottom_half}}));
  for (MediaItem* item : {&one, &two, &three}) {
    Result<FaceIndexOutcome> indexed =
        index_faces_with_stream_worker(worker, catalogue(), thumbs_, *item, std::nullopt, false);
    ASSERT_TRUE(indexed) << indexed.error().full_text();
    EXPECT_FALSE(indexed->frame_preview);
  }
  EXPECT_EQ(face_count(one.id), 2);
  EXPECT_EQ(face_count(three.id), 1);

  // Name the left-marked face of the first photo: its twin in the second follows.
  const std::vector<FaceRecord> first_faces = faces_of(one.id);
  const FaceRecord& left =
      first_faces[0].bbox[0] < first_faces[1].bbox[0] ? first_faces[0] : first_faces[1];
  const std::int64_t ann = *db::insert_person(catalogue(), "Ann");
  ASSERT_TRUE(db::set_face_person(catalogue(), left.id, ann, std::nullopt));
  Result<std::int64_t> matched = match_unassigned_faces(catalogue(), 0.35, 0.85, 500000);
  ASSERT_TRUE(matched) << matched.error().full_text();
  EXPECT_EQ(*matched, 1);
  for (const FaceRecord& face : faces_of(two.id)) {
    const bool is_left_marked = face.bbox[0] == 15 * 32;
    EXPECT_EQ(face.person_id.has_value(), is_left_marked);
    if (is_left_marked) {
      EXPECT_GT(face.match_confidence.value_or(0), 0.99);
    }
  }

  // The overview: Ann's tile, the right-marked pair grouped, the third person alone.
  Result<std::vector<TrombinoscopeRow>> rows = build_trombinoscope(catalogue(), 4000);
  ASSERT_TRUE(rows) << rows.error().full_text();
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].row_kind, "named");
  EXPECT_EQ((*rows)[0].display_name, "Ann");
  EXPECT_EQ((*rows)[0].face_count, 2);
  EXPECT_EQ((*rows)[1].row_kind, "unnamed_cluster");
  EXPECT_EQ((*rows)[1].face_instance_ids.size(), 2u);
  EXPECT_EQ((*rows)[2].face_instance_ids.size(), 1u);
  EXPECT_EQ((*rows)[2].media_item_id, three.id);
}

TEST_F(FacePipeline, AStreamWorkerKilledBetweenRequestsFailsTheNextAndIsWaitedFor) {
  Result<FaceWorker> worker = start_face_stream_worker(kDataDir, offline_settings());
  ASSERT_TRUE(worker) << worker.error().full_text();
  MediaItem item = add(draw_photo(dir_ / "one.jpg", {{2, 2}}));
  ASSERT_TRUE(
      index_faces_with_stream_worker(*worker, catalogue(), thumbs_, item, std::nullopt, false));

  const pid_t pid = worker->process_id();
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  Result<FaceIndexOutcome> after =
      index_faces_with_stream_worker(*worker, catalogue(), thumbs_, item, std::nullopt, false);
  ASSERT_FALSE(after);
  EXPECT_TRUE(after.error().plain_text() == "write face worker request" ||
              after.error().plain_text().starts_with("face worker exited unexpectedly"))
      << after.error().full_text();
  // The faces stored before stay; the count is the last successful one's.
  EXPECT_EQ(face_count(item.id), 1);

  worker = fail("dropped");
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(FacePipeline, TheCommandBodiesReportOnlyTheOutermostMessage) {
  MediaItem item = add(dir_ / "missing.jpg");
  ::testing::internal::CaptureStderr();
  Result<FaceIndexResult> result = index_one_shot(item);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().plain_text().starts_with("Python face worker failed: "))
      << result.error().plain_text();
  EXPECT_TRUE(result.error().causes().empty());
  EXPECT_NE(log.find(fmt::format("[face] index failed media_id={}: Python face worker failed: ",
                                 item.id)),
            std::string::npos)
      << log;

  // A poisoned catalogue lock (one that cannot be taken back) is refused after the
  // models are verified.
  shared_->set_repair({});
  std::thread([&] {
    try {
      auto guard = shared_->lock_or_panic();
      throw std::runtime_error("a failing holder");
    } catch (const std::runtime_error&) {
    }
  }).join();
  Result<FaceIndexResult> poisoned = index_one_shot(item);
  ASSERT_FALSE(poisoned);
  EXPECT_EQ(poisoned.error().plain_text(), "poisoned lock: another task failed inside");

  EXPECT_TRUE(face_ensure_models_blocking(kDataDir, offline_settings()));
  ScratchDir empty;
  Status missing_models = face_ensure_models_blocking(empty.path(), offline_settings());
  ASSERT_FALSE(missing_models);
  EXPECT_TRUE(missing_models.error().plain_text().starts_with(
      std::string(kFaceModelsFailure) + " Cause: download YuNet ONNX: GET http://127.0.0.1:9/"))
      << missing_models.error().plain_text();
  EXPECT_TRUE(missing_models.error().causes().empty());
}

// While the worker looks at a picture the catalogue stays free for every other command:
// here the picture is a pipe, so the worker waits in its read until the test has used
// the catalogue, and only then gets the picture (one without faces). The worker runs
// for this picture alone, as the command runs it.
TEST_F(FacePipeline, TheCatalogueIsFreeWhileTheWorkerLooks) {
  const fs::path picture = draw_photo(dir_ / "plain.jpg", {});
  const fs::path pipe = dir_ / "arriving.jpg";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const MediaItem item = add(pipe);
  std::atomic<bool> returned = false;
  std::optional<Result<FaceIndexResult>> result;
  std::thread call([&] {
    result = index_one_shot(item);
    returned = true;
  });
  // Opening the writing end waits until the worker opens the picture.
  const int writer = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_TRUE(db::get_media_item_by_id(catalogue(), item.id));
  EXPECT_FALSE(returned);  // the catalogue was not waiting for the call to end
  const std::string bytes = sorvi::testing::read_file(picture);
  EXPECT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(writer);
  call.join();
  ASSERT_TRUE(*result) << result->error().full_text();
  EXPECT_EQ((*result)->count, 0u);
  EXPECT_EQ(face_count(item.id), 0);
}

}  // namespace
}  // namespace sorvi::ai
