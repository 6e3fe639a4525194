#include "core/ai/scene_label_tasks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/json_codec.h"
#include "clip_test_data.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/media_store.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::RealClipData;

MediaItem media(const fs::path& path, const std::string& type, const std::string& captured_at) {
  MediaItem item;
  item.file_path = path.string();
  item.file_name = path.filename().string();
  item.media_type = type;
  item.captured_at = captured_at;
  return item;
}

// The label slugs of a stored scene_tags text, in order.
std::vector<std::string> labels_of(const std::optional<std::string>& tags) {
  std::vector<std::string> labels;
  if (!tags) return labels;
  Result<Json> parsed = parse_json_text(*tags);
  if (!parsed) return {"unparsable: " + *tags};
  for (const Json& label : *parsed) labels.push_back(label.at("label").get<std::string>());
  return labels;
}

class SceneLabelTasks : public ::testing::Test {
 protected:
  SceneLabelTasks() : db_(sorvi::testing::open_shared_catalog(data_.catalog_dir())) {}

  std::int64_t add(const MediaItem& item) {
    Result<std::int64_t> id = db::upsert_media_item(**db_->lock(), item);
    if (!id) throw std::runtime_error(id.error().full_text());
    return *id;
  }

  MediaItem row(std::int64_t id) { return **db::get_media_item_by_id(**db_->lock(), id); }

  // The stored embedding's length, with a check that it has unit length.
  std::size_t embedding_size(std::int64_t id) {
    auto catalog = db_->lock();
    auto connection = (*catalog)->lock();
    Result<db::Statement> read = connection->query(
        "SELECT clip_embedding FROM media_items WHERE id = ?1 AND clip_embedding IS NOT NULL", id);
    if (!read || !*read->step()) return 0;
    const std::vector<float> vector = *db::decode_embedding(*read->column_blob(0));
    double norm = 0;
    for (float v : vector) norm += static_cast<double>(v) * v;
    EXPECT_NEAR(std::sqrt(norm), 1.0, 1e-5);
    return vector.size();
  }

  // Poisons the catalogue lock for good, as a holder that panicked leaves a catalogue
  // that cannot be taken back.
  void poison() {
    db_->set_repair({});
    try {
      auto held = db_->lock();
      throw std::runtime_error("a handler failed while holding the catalogue");
    } catch (const std::runtime_error&) {
    }
  }

  Result<std::uint64_t> batch(std::int64_t limit) {
    return run_ai_heuristic_batch_blocking(limit, db_, data_.data_dir(), data_.settings());
  }
  Result<MediaItem> one(std::int64_t id) {
    return run_ai_heuristic_one_blocking(id, db_, data_.data_dir(), data_.settings());
  }

  RealClipData data_;
  db::SharedDb db_;
};

// The newest items are labelled with one worker: photos from their file, a video from
// its thumbnail; an image the worker cannot read is skipped; older items are not read.
TEST_F(SceneLabelTasks, BatchLabelsTheNewestPhotosAndVideoThumbnails) {
  const std::int64_t blue =
      add(media(data_.picture("blue.png", "blue"), "photo", "2024-06-05T10:00:00Z"));
  const std::int64_t white =
      add(media(data_.picture("white.png", "white"), "photo", "2024-06-04T10:00:00Z"));
  MediaItem red_item = media(data_.picture("red.png", "red"), "photo", "2024-06-03T10:00:00Z");
  red_item.scene_tags = R"([{"label":"wedding","score":0.95}])";  // labelled again
  const std::int64_t red = add(red_item);
  MediaItem video_item = media(data_.library() / "clip.mp4", "video", "2024-06-02T10:00:00Z");
  video_item.thumbnail_path = " " + data_.picture("thumbs/clip_512_o3.jpg", "lime").string() + " ";
  const std::int64_t video = add(video_item);
  const std::int64_t bare_video =
      add(media(data_.library() / "bare.mp4", "video", "2024-06-01T10:00:00Z"));
  const fs::path broken_path = data_.library() / "broken.jpg";
  sorvi::testing::write_file(broken_path, "not a picture");
  const std::int64_t broken = add(media(broken_path, "photo", "2024-05-31T10:00:00Z"));
  const std::int64_t old =
      add(media(data_.picture("old.png", "blue"), "photo", "2020-01-01T10:00:00Z"));

  ::testing::internal::CaptureStderr();
  Result<std::uint64_t> tagged = batch(6);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(tagged) << tagged.error().full_text() << "\n" << log;
  EXPECT_EQ(*tagged, 4u);
  EXPECT_NE(log.find("[clip] batch: 5 clip inputs (photos + video frames)\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("[clip] batch path=" + broken_path.string() + " err="), std::string::npos)
      << log;

  struct Expected {
    std::int64_t id;
    std::vector<std::string> labels;
    std::string indoor_outdoor, capture_kind;
    double aesthetic;
  };
  const std::vector<Expected> expected = {
      {blue, {"beach"}, "outdoor", "camera", 3.5 + 0.114 * 4},
      {white, {"document_scan"}, "indoor", "document", 7.5},
      {red, {"birthday"}, "indoor", "camera", 3.5 + 0.299 * 4},
      {video, {"hiking"}, "indoor", "camera", 3.5 + 0.587 * 4},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.labels.front());
    const MediaItem item = row(e.id);
    EXPECT_EQ(labels_of(item.scene_tags), e.labels);
    EXPECT_EQ(item.indoor_outdoor, e.indoor_outdoor);
    EXPECT_EQ(item.capture_kind, e.capture_kind);
    ASSERT_TRUE(item.aesthetic_score);
    EXPECT_NEAR(*item.aesthetic_score, e.aesthetic, 0.02);
    EXPECT_EQ(embedding_size(e.id), 512u);
  }
  for (const std::int64_t untouched : {bare_video, broken, old}) {
    EXPECT_EQ(row(untouched).scene_tags, std::nullopt);
    EXPECT_EQ(embedding_size(untouched), 0u);
  }
}

TEST_F(SceneLabelTasks, OneItemIsLabelledAndReadBack) {
  const std::int64_t black =
      add(media(data_.picture("black.png", "black", "300x200"), "photo", "2024-06-05T10:00:00Z"));
  ::testing::internal::CaptureStderr();
  Result<MediaItem> item = one(black);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(item) << item.error().full_text() << "\n" << log;
  EXPECT_EQ(*item, row(black));
  EXPECT_EQ(labels_of(item->scene_tags), std::vector<std::string>{"nightlife"});
  EXPECT_EQ(item->indoor_outdoor, "indoor");
  EXPECT_EQ(item->aesthetic_score, 3.5);
  EXPECT_EQ(embedding_size(black), 512u);
  EXPECT_NE(log.find("[clip] run_ai_heuristic_one done media_id=" + std::to_string(black) +
                     " labels=1 total_ms="),
            std::string::npos)
      << log;
}

TEST_F(SceneLabelTasks, OneItemRefusals) {
  const fs::path broken_path = data_.library() / "broken.jpg";
  sorvi::testing::write_file(broken_path, "not a picture");
  const std::int64_t broken = add(media(broken_path, "photo", "2024-01-01T00:00:00Z"));
  MediaItem video_item = media(data_.library() / "clip.mp4", "video", "2024-01-01T00:00:00Z");
  video_item.thumbnail_path = (data_.library() / "missing_512_o3.jpg").string();
  const std::int64_t video = add(video_item);
  const std::int64_t document = add(media(data_.library() / "notes.pdf", "document", "2024-01-01"));

  struct Case {
    std::int64_t id;
    std::string error;  // the whole text, or its beginning when it ends with "..."
  };
  const std::vector<Case> cases = {
      {42, "No media with id 42"},
      {video, "Video has no on-disk thumbnail yet — run Scan library, then try again."},
      {document, "Auto scene tags apply to photos and videos only."},
      {broken, "Scene analysis failed: Python CLIP worker failed for " + broken_path.string() +
                   ": ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Result<MediaItem> item = one(c.id);
    ASSERT_FALSE(item);
    if (c.error.ends_with("...")) {
      EXPECT_TRUE(item.error().plain_text().starts_with(c.error.substr(0, c.error.size() - 3)))
          << item.error().plain_text();
    } else {
      EXPECT_EQ(item.error().plain_text(), c.error);
    }
  }

  poison();
  EXPECT_EQ(one(broken).error().plain_text(), "poisoned lock: another task failed inside");
  EXPECT_EQ(batch(5).error().plain_text(), "poisoned lock: another task failed inside");
}

// Ends every child process of this test program: the worker is the only one running.
void kill_children() {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid; children >> pid;) ::kill(pid, SIGKILL);
  }
}

// The worker is killed while it reads the third picture (a pipe that never delivers):
// the two before are tagged, that one and every later one fail with the message of
// their exchange (logged and skipped), and the batch still reports what it did.
TEST_F(SceneLabelTasks, AWorkerKilledMidBatchFailsTheRest) {
  add(media(data_.picture("1.png", "blue"), "photo", "2024-06-05T00:00:00Z"));
  add(media(data_.picture("2.png", "lime"), "photo", "2024-06-04T00:00:00Z"));
  const fs::path fifo = data_.library() / "3.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  add(media(fifo, "photo", "2024-06-03T00:00:00Z"));
  const fs::path red = data_.picture("4.png", "red");
  const std::int64_t late = add(media(red, "photo", "2024-06-02T00:00:00Z"));
  add(media(data_.picture("5.png", "white"), "photo", "2024-06-01T00:00:00Z"));

  std::thread killer([&] {
    // Opening the writing end waits until the worker opens the picture.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    kill_children();
    ::close(writer);
  });
  ::testing::internal::CaptureStderr();
  Result<std::uint64_t> tagged = batch(10);
  const std::string log = ::testing::internal::GetCapturedStderr();
  killer.join();
  ASSERT_TRUE(tagged) << tagged.error().full_text();
  EXPECT_EQ(*tagged, 2u);
  for (const fs::path& failed : {fifo, red}) {
    EXPECT_NE(log.find("[clip] batch path=" + failed.string() +
                       " err=CLIP worker exited unexpectedly: "),
              std::string::npos)
        << log;
  }
  EXPECT_NE(log.find("[clip] python worker done provider=CPUExecutionProvider images=5 total_ms="),
            std::string::npos)
      << log;
  EXPECT_EQ(row(late).scene_tags, std::nullopt);
}

// While the worker looks at a picture the catalogue stays free for every other command,
// and a worker that never answers is stopped at its time limit: here the picture is a
// pipe, which the worker waits on until the test writes to it, or forever.
TEST_F(SceneLabelTasks, AWaitingWorkerHoldsNothingAndIsStoppedAtItsLimit) {
  const fs::path pipe = data_.library() / "arriving.png";
  fs::create_directories(pipe.parent_path());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::int64_t id = add(media(pipe, "photo", "2024-06-01T00:00:00Z"));

  std::atomic<bool> returned = false;
  std::optional<Result<MediaItem>> labelled;
  std::thread call([&] {
    labelled = one(id);
    returned = true;
  });
  // Opening the writing end waits until the worker opens the picture.
  const int writer = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
  EXPECT_GE(writer, 0);
  EXPECT_EQ(row(id).id, id);
  EXPECT_FALSE(returned);  // the catalogue was not waiting for the call to end
  ::close(writer);         // nothing written: no picture
  call.join();
  ASSERT_FALSE(*labelled);
  EXPECT_TRUE(labelled->error().plain_text().starts_with(
      "Scene analysis failed: Python CLIP worker failed for " + pipe.string()))
      << labelled->error().plain_text();

  data_.limits().answer_time = std::chrono::milliseconds(500);
  Result<MediaItem> stuck = one(id);
  ASSERT_FALSE(stuck);
  EXPECT_EQ(stuck.error().plain_text(),
            "Scene analysis failed: Python CLIP worker failed for " + pipe.string() +
                ": CLIP worker did not answer within 0.5 s; it was stopped");
}

}  // namespace
}  // namespace sorvi::ai
