/*
 * Plans a picture library as a list of file records, then turns the list into real files with
 * ImageMagick's convert and exiftool. page_library fills the list through add_screen and
 * add_edits, which name a source by its path inside the library; make_library resolves such paths
 * once the sources exist, so it works in rounds whose threads join before the next begins. A file
 * already present is kept, so a second call on the same folder fills gaps and sets the times
 * again.
 */
#include "page_library.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "core/system/child_process.h"
#include "pinned_cores.h"
#include "testing/photo_edits.h"
#include "testing/screen_pages.h"

namespace sorvi::bench {
namespace {

namespace fs = std::filesystem;

// 2023-06-10 09:00:00 UTC: the first photo's time; screenshots a year later.
constexpr long kCameraDay = 1686387600;
// 2024-06-10 06:00:00 UTC; 600 seconds are added before the first use, so the first screenshot is
// dated 06:10:00.
constexpr long kScreenDay = 1717999200;
constexpr long kDay = 86400;

// ImageMagick drawing primitives: an ellipse gives centre, radii and arc in degrees, a circle its
// centre and a point on its edge. Callers index with `% 6`, which must follow the count here.
const char* kShapes[] = {"ellipse 150,120 90,60 0,360", "ellipse 420,300 120,50 0,360",
                         "circle 300,200 360,260",      "rectangle 50,50 200,300",
                         "ellipse 200,300 150,40 0,360", "circle 100,100 160,140"};

// gmtime_r keeps the text independent of the machine's time zone: 1686387600 gives "2023:06:10
// 09:00:00".
std::string exif_time(long unix_seconds) {
  const std::time_t t = unix_seconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  return fmt::format("{:04}:{:02}:{:02} {:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::vector<std::string> camera_exif(long shot_time) {
  return {"-Make=Canon", "-Model=Canon EOS 80D", "-Software=Firmware Version 1.0.3",
          "-DateTimeOriginal=" + exif_time(shot_time), "-CreateDate=" + exif_time(shot_time),
          "-ModifyDate=" + exif_time(shot_time)};
}

// A photo-like picture 1200 x 800 whose shapes sit `shift` pixels to the right: shots of
// one burst, taken as the subject moved.
std::vector<std::string> camera_photo(int seed, const char* shape, int shift) {
  std::vector<std::string> args = testing::photo_like(seed, shape);
  // The roll wraps what leaves the right edge back in at the left. It precedes the resize, so
  // `shift` counts pixels before scaling.
  args.insert(args.end(), {"-roll", fmt::format("+{}+0", shift), "-resize", "1200x800"});
  return args;
}

// Both later versions are made from the PNG, not from each other, and share its picture name.
void add_screen(std::vector<LibraryFile>& files, const std::string& name,
                std::vector<std::string> args, long time) {
  const std::string png = "Screenshots/" + name + ".png";
  files.push_back({png, name, true, "", std::move(args), "", {}, time});
  files.push_back({"Shared/" + name + ".jpg", name, false, "", {png, "-quality", "85"}, "", {},
                   time + kDay});
  files.push_back({"Downloads/" + name + "-small.jpg", name, false, "",
                   {png, "-resize", "50%", "-quality", "80"}, "", {}, time + 2 * kDay});
}

// The edits of a camera photo at `original`, made `after` seconds later.
void add_edits(std::vector<LibraryFile>& files, const std::string& original,
               const std::string& picture, const std::string& burst, long after) {
  // `after` is an absolute Unix time, here the shot's time plus 30 days; the edits fall one to
  // four days after it.
  const fs::path path(original);
  const std::string stem = path.stem().string();
  const std::string folder = path.parent_path().string();
  const auto edit = [&](std::string where, std::vector<std::string> args, long later) {
    // The input goes ahead of the options that change it, still relative to the library.
    args.insert(args.begin(), original);
    files.push_back({std::move(where), picture, false, burst, std::move(args), "", {}, later});
  };
  edit(fmt::format("Exports/{}.jpg", stem), {"-modulate", "100,140", "-quality", "95"},
       after + kDay);
  // Saturation 0 leaves grey. The suffix keeps the edit from taking its original's name in the
  // same folder.
  edit(fmt::format("{}/{}_bw.jpg", folder, stem), {"-modulate", "100,0", "-quality", "95"},
       after + 2 * kDay);
  if (burst.empty()) {
    edit(fmt::format("{}/{} (2).jpg", folder, stem),
         {"-gravity", "center", "-crop", "90%x90%+0+0", "+repage", "-quality", "92"},
         after + 3 * kDay);
    edit(fmt::format("Shared/{}.jpg", stem), {"-quality", "98"}, after + 4 * kDay);
  }
}

}  // namespace

std::vector<LibraryFile> page_library(const fs::path& folder) {
  std::vector<LibraryFile> files;
  long time = kScreenDay;
  int shot = 0;
  // Steps of 137 keep the names distinct (100000, 100137, 100274); they are not clock times,
  // file_time dates the file.
  const auto screenshot_name = [&] {
    return fmt::format("Screenshot_20240610-{:06}", 100000 + 137 * shot++);
  };
  for (const std::string& line : testing::note_lines()) {
    add_screen(files, screenshot_name(), testing::note_page(line), time += 600);
  }
  for (int chat = 0; chat < 20; ++chat) {
    add_screen(files, screenshot_name(), testing::chat_page(testing::chat_messages(chat)),
               time += 600);
  }
  for (int design = 1; design <= 3; ++design) {
    const std::string grey = fmt::format("Designs/design{}.png", design);
    files.push_back({grey, grey, true, "", testing::grey_design(600 + design), "", {}, time});
    for (const testing::ColourVariant& colouring : testing::kWallpaperColourings) {
      add_screen(files, screenshot_name(),
                 testing::wallpaper_page((folder / grey).string(), colouring), time += 600);
    }
  }

  long shot_time = kCameraDay;
  for (int k = 1; k <= 12; ++k) {
    const std::string name = fmt::format("Camera/2023-06 Lake/IMG_{:04}.JPG", 400 + k);
    shot_time += 3600;
    // Photos sharing a shape differ by seed: k = 1 and k = 7 both take kShapes[1], with seeds 201
    // and 207.
    files.push_back({name, name, true, "", camera_photo(200 + k, kShapes[k % 6], 0), "",
                     camera_exif(shot_time), shot_time});
    add_edits(files, name, name, "", shot_time + 30 * kDay);
    if (k % 3 == 0) {
      files.push_back({fmt::format("Backup/Old laptop/IMG_{:04}.JPG", 400 + k), name, false, "",
                       {}, name, {}, shot_time});
    }
  }
  for (int burst = 1; burst <= 3; ++burst) {
    const std::string burst_name = fmt::format("burst{}", burst);
    shot_time += 3600;
    for (int frame = 0; frame < 4; ++frame) {
      const std::string name =
          fmt::format("Camera/2023-06 Lake/IMG_{:04}.JPG", 500 + burst * 10 + frame);
      // Frames of a burst share seed and shape and differ in the roll: 0, 6, 12 and 18 pixels.
      files.push_back({name, name, true, burst_name,
                       camera_photo(300 + burst, kShapes[burst % 6], 6 * frame), "",
                       camera_exif(shot_time + frame), shot_time + frame});
      if (frame == 1) add_edits(files, name, name, burst_name, shot_time + 30 * kDay);
    }
  }
  return files;
}

void make_library(const fs::path& folder, const std::vector<LibraryFile>& files) {
  const auto run = [](std::vector<std::string> argv, const fs::path& what) {
    const Result<system::ProgramRun> done = system::run_program(argv, {.capture_output = true});
    if (!done || done->exit_code != 0) {
      fmt::print(stderr, "duplicate_bench: making {} failed\n", what.string());
      std::exit(1);
    }
  };
  const auto make = [&](const LibraryFile& file) {
    const fs::path path = folder / file.path;
    // An existing file counts as finished, so a changed recipe under an old name leaves the old
    // file in place.
    if (!fs::exists(path)) {
      fs::create_directories(path.parent_path());
      // Working under another name in the same folder means an interrupted run leaves nothing
      // half-made at the final path. The extension stays last because convert picks the output
      // format from it.
      const fs::path part = path.parent_path() / (".part-" + path.filename().string());
      if (!file.copy_of.empty()) {
        fs::copy_file(folder / file.copy_of, part, fs::copy_options::overwrite_existing);
      } else {
        std::vector<std::string> argv = {"/usr/bin/convert"};
        // "Screenshots/X.png" gains the folder if that file exists, while "-quality" stays as it
        // is. An empty argument is excluded because joining it names the folder itself, which
        // exists.
        for (const std::string& arg : file.convert_args) {
          // Arguments naming a file of the library are relative to it.
          argv.push_back(fs::exists(folder / arg) && !arg.empty() && arg[0] != '-'
                             ? (folder / arg).string()
                             : arg);
        }
        argv.push_back(part.string());
        run(std::move(argv), path);
      }
      if (!file.exif_args.empty()) {
        std::vector<std::string> argv = {"/usr/bin/exiftool", "-q", "-overwrite_original"};
        argv.insert(argv.end(), file.exif_args.begin(), file.exif_args.end());
        argv.push_back(part.string());
        run(std::move(argv), path);
      }
      fs::rename(part, path);
    }
    // Set last, since writing the picture or its EXIF changes the time. file_clock may count from
    // another epoch than Unix time, hence the conversion.
    const auto when = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(file.file_time)));
    fs::last_write_time(path, when);
  };
  // Each file after those it is made from: originals first, then what is made of them.
  std::vector<std::vector<const LibraryFile*>> rounds(3);
  for (const LibraryFile& file : files) {
    const bool base = file.path.starts_with("Designs/");
    // Wallpaper screenshots are originals yet read a design, so designs need a round before them.
    const std::size_t round = base ? 0 : file.original ? 1 : 2;
    rounds[round].push_back(&file);
  }
  for (const std::vector<const LibraryFile*>& round : rounds) {
    // next++ hands each index to one thread. The pool is declared after `next`, so its threads
    // join before the counter is destroyed and before the following round reads their files.
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < allowed_cores(); ++t) {
      pool.emplace_back([&] {
        for (std::size_t i; (i = next++) < round.size();) make(*round[i]);
      });
    }
  }
}

}  // namespace sorvi::bench
