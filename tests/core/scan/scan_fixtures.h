#pragma once
// Fixtures for the scan tests: small media files made with the Debian tools, a
// catalogue in a scratch folder, and waiting for events.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/recording_event_sink.h"
#include "core/db/catalog_fixture.h"
#include "records/media_item.h"
#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::scan::testing {

using sorvi::db::testing::CatalogTest;
using sorvi::testing::read_file;
using sorvi::testing::ScratchDir;
using sorvi::testing::write_file;

// A 64x48 JPEG stored sideways (EXIF orientation 6, so 48x64 upright) from a Canon
// "EOS R6", taken 2019-07-14 18:03:00 at 60.17 N, 24.94 E.
std::filesystem::path make_camera_jpeg(const std::filesystem::path& path);

// A JPEG of the given size and colour, without EXIF.
std::filesystem::path make_plain_jpeg(const std::filesystem::path& path, const std::string& colour,
                                      const std::string& size = "64x48");

// A PNG with a phone screen's shape (1170x2532) and no EXIF.
std::filesystem::path make_screenshot_png(const std::filesystem::path& path);

// A 2-second ffmpeg test picture of 320x240, yuv420p.
std::filesystem::path make_video(const std::filesystem::path& path);

// A phone's half-second H.264 recording of 160x120 with AAC sound, turned a quarter by
// its rotation metadata, with the given container tags ("key=value"); by default the
// container says it was recorded at 2021-08-14 09:30:15 local time, UTC+2.
std::filesystem::path make_phone_video(
    const std::filesystem::path& path,
    const std::vector<std::string>& tags = {
        "creation_time=2021-08-14T07:30:15.000000Z",
        "com.apple.quicktime.creationdate=2021-08-14T09:30:15+0200"});

// Sets the file's modification time to `unix_seconds`.
void set_file_time(const std::filesystem::path& path, std::int64_t unix_seconds);

// The 64 hexadecimal digits sha256sum prints for the file.
std::string sha256sum(const std::filesystem::path& path);

// The row of the path, failing the test when there is none.
MediaItem row_of(db::CatalogDb& db, const std::filesystem::path& path);
bool has_row(db::CatalogDb& db, const std::filesystem::path& path);

// Waits until `done` holds for the recorded events (checked whenever one arrives and at
// least every 50 ms); false when `timeout` ran out first.
bool wait_until(const RecordingEventSink& sink,
                const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace sorvi::scan::testing
