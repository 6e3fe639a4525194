/*
 * Builds made-up photo catalogues of a given row count, keeps each on disk, and hands out working
 * copies. kept_library() builds the catalogue when it is missing, then brings it to the current
 * schema and compact forms; fresh_run() clears the run folder and copies the kept file into it.
 * The rows come from one seeded random source, drawn day by day, then event by event, then shot by
 * shot, so neighbouring rows share places, people and looks. The media files the rows name are not
 * made, only a small set of thumbnails and face previews that the rows share.
 */
#include "shaped_library.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/encoding.h"
#include "base/time_text.h"
#include "core/db/open_database.h"
#include "core/db_engine/data_files.h"
#include "core/db/face_previews.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/look_signatures.h"
#include "core/db/stored_forms.h"
#include "core/db_engine/page_size.h"
#include "core/media/look_signature.h"
#include "core/system/child_process.h"
#include "records/media_item.h"
#include "synthetic_catalogue.h"

namespace sorvi::bench {

namespace {

namespace fs = std::filesystem;

// The shape. 1,000,000 items over 7,300 days is about 137 a day, in events of about 40.
constexpr int kYears = 20;
// Sets the number of day folders from the row count: 100,000 rows give 100,000 / 137 = 729 days,
// still spread over all the years.
constexpr int kItemsPerDay = 137;
constexpr int kShotsPerEvent = 40;
// A ceiling as well as a share: 100,000 rows aim at 44,800 faces, and photos get no more once that
// is reached.
constexpr double kFacesPerItem = 0.448;
constexpr double kNamedShare = 0.7;
constexpr double kPlacedEvents = 0.35;
constexpr double kTaggedEvents = 0.06;
constexpr double kLabelledItems = 0.85;
constexpr double kVideos = 0.09;
constexpr double kCopies = 0.02;      // exact copies of the shot before
constexpr double kDarkShots = 0.02;   // hashes close to all-dark's, whatever they show
constexpr double kUndated = 0.03;     // no capture time: dated by the file
constexpr std::size_t kEmbedding = 512;
// Rows pick one of these files at random, so many rows share a thumbnail. The rows' numbers are
// drawn below this count, and raising it without making the pictures again would leave rows
// pointing at no file.
constexpr int kThumbnails = 400;
constexpr int kFacePreviews = 120;
constexpr std::int64_t kFirstDay = 1104537600;  // 2005-01-01

struct City {
  const char* city;
  const char* country;
  double lat, lon;
};
// The home town first: half the placed events are there.
constexpr std::array kCities = {
    City{"Helsinki", "Finland", 60.17, 24.94},    City{"Tampere", "Finland", 61.50, 23.76},
    City{"Oulu", "Finland", 65.01, 25.47},        City{"Turku", "Finland", 60.45, 22.27},
    City{"Stockholm", "Sweden", 59.33, 18.07},    City{"Tallinn", "Estonia", 59.44, 24.75},
    City{"Paris", "France", 48.85, 2.35},         City{"Nice", "France", 43.70, 7.26},
    City{"Rome", "Italy", 41.90, 12.50},          City{"Florence", "Italy", 43.77, 11.25},
    City{"Barcelona", "Spain", 41.39, 2.17},      City{"Seville", "Spain", 37.39, -5.98},
    City{"Lisbon", "Portugal", 38.72, -9.14},     City{"Berlin", "Germany", 52.52, 13.40},
    City{"Munich", "Germany", 48.14, 11.58},      City{"Vienna", "Austria", 48.21, 16.37},
    City{"Prague", "Czechia", 50.08, 14.44},      City{"London", "United Kingdom", 51.51, -0.13},
    City{"Edinburgh", "United Kingdom", 55.95, -3.19},
    City{"Reykjavík", "Iceland", 64.15, -21.94},  City{"Tromsø", "Norway", 69.65, 18.96},
    City{"Athens", "Greece", 37.98, 23.73},       City{"Istanbul", "Türkiye", 41.01, 28.98},
    City{"New York", "United States", 40.71, -74.01},
    City{"San Francisco", "United States", 37.77, -122.42},
    City{"Kyoto", "Japan", 35.01, 135.77},        City{"Tokyo", "Japan", 35.68, 139.69},
    City{"Bangkok", "Thailand", 13.76, 100.50},   City{"Cusco", "Peru", -13.53, -71.97},
    City{"Cape Town", "South Africa", -33.92, 18.42},
};

// The scene-label keys of the image-text taxonomy.
constexpr std::array kLabels = {
    "wedding",      "birthday",       "concert",       "graduation",   "funeral",
    "beach",        "pool_resort",    "hiking",        "skiing",       "camping",
    "city_break",   "transit_car",    "transit_train", "on_water",     "flight",
    "dining",       "nightlife",      "sports_fitness", "home_cozy",   "pets_animals",
    "screenshot_ui", "document_scan", "technical_reference"};

// Drawn with skewed(), so the order matters: the earlier tags turn up on more events.
constexpr std::array kTags = {"family",     "holiday",  "summer cottage", "grandma",
                              "best of",    "to print", "school",         "work trip",
                              "christmas",  "midsummer", "renovation",    "garden"};

// The number of entries is tied to the 40 by which write_library divides to step through the last
// names. With 15 last names this gives 600 different pairs.
constexpr std::array kFirstNames = {
    "Aino",  "Eero",  "Helmi", "Juho",  "Kaisa", "Lauri",  "Mari",   "Niko",  "Oona",  "Pekka",
    "Riikka", "Sami", "Tuuli", "Ville", "Anna",  "Ben",    "Clara",  "David", "Elena", "Felix",
    "Greta", "Hugo",  "Ida",   "Jonas", "Karin", "Leo",    "Maya",   "Noah",  "Olga",  "Paul",
    "Rosa",  "Simon", "Tara",  "Uma",   "Viktor", "Wilma", "Yusuf",  "Zoe",   "Amir",  "Beatriz"};
constexpr std::array kLastNames = {"Virtanen", "Korhonen", "Nieminen", "Mäkinen", "Hämäläinen",
                                   "Laine",    "Heikkinen", "Koskinen", "Järvinen", "Lehtonen",
                                   "Smith",    "García",   "Rossi",    "Müller",   "Dubois"};

constexpr std::array kTranscriptWords = {
    "happy", "birthday", "look", "here", "wave", "cake", "again", "mummy", "daddy", "dog",
    "snow",  "sauna",    "lake", "boat", "goal", "yes",  "wow",   "ready", "jump",  "music"};

// A camera of an era: what names its files and sets its picture size.
struct Camera {
  const char* make;
  const char* model;
  const char* prefix;  // file names: prefix and a four-digit counter
  int width, height;
};
constexpr std::array kCameras = {
    Camera{"Canon", "PowerShot A620", "IMG_", 3072, 2304},
    Camera{"Nokia", "N95", "DSC", 2592, 1944},
    Camera{"Apple", "iPhone 4S", "IMG_", 3264, 2448},
    Camera{"Samsung", "GT-I9300", "IMG_", 3264, 2448},
    Camera{"Apple", "iPhone 7", "IMG_", 4032, 3024},
    Camera{"Google", "Pixel 3", "PXL_", 4032, 3024},
    Camera{"Apple", "iPhone 13", "IMG_", 4032, 3024},
    Camera{"Apple", "iPhone 15 Pro", "IMG_", 5712, 4284},
};
// Used for 15 shots in 100 whatever the era, so that one event mixes file name prefixes and
// picture sizes.
constexpr Camera kSystemCamera{"FUJIFILM", "X-T3", "DSCF", 6240, 4160};

// The one source of chance for a library. Each draw moves the shared engine on, so adding,
// removing or reordering a draw changes everything drawn after it. skewed() raises a uniform draw
// to the power 2.5: of 30 entries, a draw of 0.5 gives 0.177 * 30, entry 5.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : engine_(seed) {}
  double uniform(double low = 0, double high = 1) {
    return std::uniform_real_distribution<>(low, high)(engine_);
  }
  bool chance(double p) { return uniform() < p; }
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(engine_);
  }
  // Skewed toward the first of n, as the people in a life are.
  std::size_t skewed(std::size_t n) { return static_cast<std::size_t>(std::pow(uniform(), 2.5) * n); }
  double normal(double sigma) { return std::normal_distribution<>(0, sigma)(engine_); }
  std::uint64_t bits() { return engine_(); }
  // One of the first n.
  std::size_t index(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }

 private:
  std::mt19937_64 engine_;
};

std::string hex64(std::uint64_t bits) { return fmt::format("{:016x}", bits); }

// A few random bits of 64 flipped: a shot of the same burst.
std::uint64_t nudged(std::uint64_t hash, int flips, Dice& dice) {
  // The same bit may be drawn twice and flip back, so `flips` is the most by which the result can
  // differ, not the exact distance.
  for (int i = 0; i < flips; ++i) hash ^= std::uint64_t{1} << dice.between(0, 63);
  return hash;
}

// A smooth grey field (a coarse random grid, bilinearly spread) and colour differences:
// what a look of a picture holds. Shots of one burst share the field, with a little
// noise each.
struct LookSeed {
  // Six rows of six grid points, row by row, which makes five cells each way to interpolate in.
  std::array<float, 36> coarse;
  // The first 64 values are the blue differences and the last 64 the red.
  std::array<std::int8_t, 128> colour;
};

LookSeed look_seed(Dice& dice) {
  LookSeed seed;
  const double base = dice.uniform(40, 200);
  // The clamp keeps each point a possible grey level, and with it whatever is interpolated between
  // the points.
  for (float& v : seed.coarse) v = static_cast<float>(std::clamp(base + dice.normal(45), 0.0, 255.0));
  // Clamped before the cast, because converting a floating-point value outside the range of the
  // integer type is undefined.
  for (std::int8_t& c : seed.colour) c = static_cast<std::int8_t>(std::clamp(dice.normal(20), -128.0, 127.0));
  return seed;
}

std::string look_bytes(const LookSeed& seed, Dice& dice) {
  media::LookSignature look;
  media::LookView& view = look.views.emplace_back();
  constexpr std::uint32_t side = media::kLookDetailSide;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      // Stretches the pixel range 0 to side - 1 over the grid range 0 to 5, so the outermost
      // pixels fall exactly on the outermost grid points.
      const double gx = x * 5.0 / (side - 1), gy = y * 5.0 / (side - 1);
      // On the last pixel gx is 5, and a cell starting there would need a seventh column. Capping
      // at 4 makes fx 1 instead, which takes the value of column 5 in full.
      const int x0 = std::min(static_cast<int>(gx), 4), y0 = std::min(static_cast<int>(gy), 4);
      const double fx = gx - x0, fy = gy - y0;
      const auto at = [&](int cx, int cy) { return seed.coarse[static_cast<std::size_t>(cy * 6 + cx)]; };
      const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                       fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
      // The noise is drawn afresh for each pixel, so two looks from one seed are close without
      // being equal. It can push a value past either end, hence the second clamp.
      view.grey[y * side + x] = static_cast<std::uint8_t>(std::clamp(v + dice.normal(2), 0.0, 255.0));
    }
  }
  // The colours are copied without noise, so shots of one burst agree in them exactly.
  std::copy_n(seed.colour.begin(), 64, view.blue_difference.begin());
  std::copy_n(seed.colour.begin() + 64, 64, view.red_difference.begin());
  return media::encode_look(look);
}

// A person's face embeddings lie near the person's own direction: about 0.75 cosine.
std::vector<float> unit_direction(Dice& dice) {
  // Independent normal values, scaled to length 1, favour no direction. In 512 dimensions two such
  // vectors are nearly at right angles, with a cosine of around 0.04 either way, which keeps
  // different people apart.
  std::vector<float> v(kEmbedding);
  double norm = 0;
  for (float& x : v) {
    x = static_cast<float>(dice.normal(1));
    norm += double{x} * x;
  }
  for (float& x : v) x = static_cast<float>(x / std::sqrt(norm));
  return v;
}

std::string face_embedding(const std::vector<float>& direction, Dice& dice) {
  std::vector<float> v(kEmbedding);
  double norm = 0;
  for (std::size_t i = 0; i < kEmbedding; ++i) {
    // The noise sets the cosine: over 512 values its length is about 0.039 * 22.6 = 0.88 against a
    // direction of length 1, so the cosine to the direction is 1 / sqrt(1 + 0.88 * 0.88) = 0.75.
    // Two faces of one person are further apart, at about 0.75 * 0.75 = 0.56. `direction` must
    // have length 1 for this to hold.
    v[i] = direction[i] + static_cast<float>(dice.normal(0.039));
    norm += double{v[i]} * v[i];
  }
  for (float& x : v) x = static_cast<float>(x / std::sqrt(norm));
  return db::encode_half_embedding(v);
}

Status run_tool(const std::vector<std::string>& argv) {
  Result<system::ProgramRun> run =
      system::run_program(argv, {.capture_output = true, .time_limit = std::chrono::minutes(10)});
  // Two kinds of failure are told apart: the program could not be run at all, or it ran and ended
  // with a code other than zero, in which case its error output goes into the message.
  if (!run) return fail(std::move(run.error()));
  if (run->exit_code != 0) return fail("{} failed: {}", argv[0], run->err);
  return {};
}

// The name of the k-th picture of a stem. Thumbnails are named as the thumbnail cache
// names its files (after the path of a photo of a day folder), so the catalogue's rows
// hold paths of a real length; a handful of files serve every row.
std::string picture_name(std::string_view stem, std::int64_t k) {
  // The files on disk and the paths in the rows both get their names here, which keeps them in
  // step. For example, "face" and 7 give "face_007.jpg".
  if (stem != "thumb") return fmt::format("{}_{:03}.jpg", stem, k);
  return fmt::format("{}_512_o3.jpg",
                     base64_url_nopad(fmt::format("/home/me/Pictures/2014-07-19/IMG_{:04}.JPG", k)));
}

fs::path picture(const fs::path& folder, std::string_view stem, std::int64_t k) {
  return folder / picture_name(stem, k);
}

// Pictures for the grid and the people screen to show: ImageMagick's plasma fractals,
// each different, in batches of one command.
Status make_pictures(const fs::path& folder, std::string_view stem, int count, std::string_view size) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(AppError::from_error_code(error));
  constexpr int kBatch = 40;
  // 400 thumbnails take ten commands of 40 pictures. The seed follows the overall index and not
  // the place in the batch, so no two pictures of a set share one.
  for (int first = 0; first < count; first += kBatch) {
    std::vector<std::string> argv = {"convert", "-size", std::string(size)};
    for (int i = first; i < std::min(count, first + kBatch); ++i) {
      argv.insert(argv.end(), {"-seed", std::to_string(i + 1), "plasma:"});
    }
    // -scene sets the number that the first output file of a batch gets: the second batch starts
    // at made_040.jpg. Without it each batch would write over the one before.
    argv.insert(argv.end(), {"-quality", "80", "-scene", std::to_string(first),
                             (folder / "made_%03d.jpg").string()});
    if (Status made = run_tool(argv); !made) return made;
  }
  // The tool can only number its files, so their final names are given afterwards, in rising
  // order. The last name of a set therefore appears only when the whole set is there, which
  // make_missing_pictures relies on.
  for (int k = 0; k < count; ++k) {
    fs::rename(folder / fmt::format("made_{:03}.jpg", k), picture(folder, stem, k), error);
    if (error) return fail(AppError::from_error_code(error));
  }
  return {};
}

// `id` is the row id in the people table, and `direction` the unit vector that the person's face
// embeddings are scattered around.
struct Person {
  std::int64_t id;
  std::vector<float> direction;
};

// Writes the library into `catalogue` (a fresh file at the current schema), pointing at
// the pictures under `thumbs`.
Status write_library(db::Connection& connection, const fs::path& thumbs, const fs::path& root,
                     int rows) {
  // The seed is fixed, so the same build of this program makes the same library for the same row
  // count.
  Dice dice(20240501);
  const int days = std::max(1, rows / kItemsPerDay);
  // The people grow with the square root of the rows: 600 at a million, 189 at 100,000. The floor
  // of 20 holds up to about 1,100 rows.
  const int people_count = std::max(20, static_cast<int>(600 * std::sqrt(rows / 1e6)));

  // All the inserts share one transaction, which spares a commit for each row. Any early return
  // leaves it uncommitted, and build() then does not give the file its final name.
  if (Status begun = connection.exec("BEGIN"); !begun) return begun;
  if (Status rooted = connection.execute("INSERT INTO library_roots (path) VALUES (?1)", root.string());
      !rooted) {
    return rooted;
  }
  std::vector<Person> people;
  for (int i = 0; i < people_count; ++i) {
    // The first name changes with each person and the last name after every 40, so i = 41 takes
    // the second of each list. From 600 on the pairs repeat, and a number starting at 2 keeps the
    // shown names distinct.
    const std::string name = fmt::format("{} {}", kFirstNames[static_cast<std::size_t>(i) % kFirstNames.size()],
                                         kLastNames[static_cast<std::size_t>(i / 40) % kLastNames.size()]);
    const std::string shown = i < 600 ? name : fmt::format("{} {}", name, i / 600 + 1);
    // The null entry leaves about a quarter of the people without a category.
    constexpr std::array<const char*, 4> kCategories = {"family", "friends", "other", nullptr};
    const char* category = kCategories[dice.index(4)];
    Status added = connection.execute(
        "INSERT INTO people (display_name, social_category) VALUES (?1, ?2)", shown,
        category ? std::optional<std::string>(category) : std::nullopt);
    if (!added) return added;
    people.push_back({connection.last_insert_rowid(), unit_direction(dice)});
  }

  // The values are bound by position further down, so a column added here needs its value at the
  // same place in the bind_all call of the item row.
  Result<db::Statement> item = connection.prepare(
      "INSERT INTO media_items (file_path, file_name, file_size, file_hash, media_type, width, "
      "height, captured_at, gps_lat, gps_lon, camera_make, camera_model, iso, aperture, "
      "shutter_speed, focal_length, duration_secs, thumbnail_path, phash, blur_score, "
      "aesthetic_score, scene_tags, indoor_outdoor, face_count, transcript, modified_at, "
      "place_country, place_city, is_protected, highlight_score, capture_kind, "
      "blur_score_version, video_time_version, dated_by_file_time) VALUES (?1, ?2, ?3, ?4, ?5, "
      "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, "
      "?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33, ?34)");
  Result<db::Statement> look = connection.prepare(
      "INSERT INTO look_signatures (media_item_id, source, signature) VALUES (?1, ?2, ?3)");
  Result<db::Statement> face = connection.prepare(
      "INSERT INTO face_instances (media_item_id, bbox_json, embedding, person_id, "
      "match_confidence, face_preview_path, picture_key, detection_score) VALUES (?1, ?2, ?3, "
      "?4, ?5, ?6, ?7, ?8)");
  Result<db::Statement> tag = connection.prepare(
      "INSERT INTO tags (media_id, tag_key, tag_value, source) VALUES (?1, 'sorvi_user', ?2, "
      "'user')");
  for (Result<db::Statement>* statement : {&item, &look, &face, &tag}) {
    if (!*statement) return fail(std::move(statement->error()));
  }

  // Later years hold more: the weight of a day grows threefold over the twenty years,
  // and summers hold half as much again.
  std::vector<double> weight(static_cast<std::size_t>(days));
  double total_weight = 0;
  for (int d = 0; d < days; ++d) {
    // The day's place on the scale of 0 to 20 years, whatever the number of days. Its fraction is
    // the time of year, and 0.45 to 0.7 runs from the middle of June to the middle of September.
    const double year = d * double{kYears} / days;
    const double season = std::fmod(year, 1.0);
    weight[static_cast<std::size_t>(d)] =
        (1 + 2 * year / kYears) * (season > 0.45 && season < 0.7 ? 1.5 : 1.0) * dice.uniform(0.3, 1.7);
    total_weight += weight[static_cast<std::size_t>(d)];
  }

  int written = 0;
  int counter = static_cast<int>(dice.between(1, 9999));
  std::int64_t faces = 0, named = 0;
  const std::int64_t face_goal = static_cast<std::int64_t>(kFacesPerItem * rows);
  for (int d = 0; d < days && written < rows; ++d) {
    // Multiplying before dividing keeps the days spread evenly: with 729 days, day 728 falls 728 *
    // 7300 / 729 = 7289 days after the first. Dividing first would round the step to 10 and stop
    // at 7280.
    const std::int64_t day = kFirstDay + static_cast<std::int64_t>(d) * kYears * 365 / days * 86400;
    // The last day takes all that is left, which makes the total exactly `rows` despite the
    // rounding of the other days.
    int today = d == days - 1 ? rows - written
                              : std::max(1, static_cast<int>(std::lround(weight[static_cast<std::size_t>(d)] / total_weight * rows)));
    // Each day gets at least one item, so the rounded shares can add up to more than `rows`; this
    // cap stops them there, and the outer loop then ends early.
    today = std::min(today, rows - written);
    const std::string folder = (root / rfc3339_utc(day).substr(0, 10)).string();
    const int era = std::min<int>(static_cast<int>(kCameras.size()) - 1,
                                  static_cast<int>(d * kCameras.size() / days));
    std::int64_t clock = day + dice.between(7 * 3600, 11 * 3600);
    for (int left = today; left > 0;) {
      const int shots = std::min<int>(left, std::max<int>(1, static_cast<int>(kShotsPerEvent + dice.normal(15))));
      left -= shots;
      // What the event shares: its place, its scene, its people, its tag.
      const bool placed = dice.chance(kPlacedEvents);
      // The skewed draw can land on the home town as well, about one time in four, so it ends up
      // with roughly 63 of 100 placed events.
      const City& city = kCities[dice.chance(0.5) ? 0 : dice.skewed(kCities.size())];
      // 20 leaves out the last three labels, which are no scene an event could share; of these,
      // screenshot_ui is given to screenshots on its own.
      const char* theme = kLabels[dice.index(20)];
      const bool outdoors = dice.chance(0.6);
      const std::optional<std::string> event_tag =
          dice.chance(kTaggedEvents) ? std::optional<std::string>(kTags[dice.skewed(kTags.size())]) : std::nullopt;
      // Holds pointers into `people`, which must not grow any more by now. At least one person is
      // drawn, so picking from the cast is valid for any event; the same person may be in it
      // twice.
      std::vector<const Person*> cast;
      for (std::int64_t n = dice.between(1, 4); n > 0; --n) cast.push_back(&people[dice.skewed(people.size())]);
      std::vector<std::vector<float>> strangers;
      for (std::int64_t n = dice.between(0, 3); n > 0; --n) strangers.push_back(unit_direction(dice));

      // These first values are replaced at the first shot, since burst_left starts at 0. The draws
      // still move the dice on, so taking them out would change the library.
      std::uint64_t burst_hash = dice.bits();
      LookSeed burst_look = look_seed(dice);
      int burst_left = 0;
      // Empty at the start of each event, so its first shot cannot be a copy and no copy reaches
      // back into the event before.
      std::string last_hash;
      for (int s = 0; s < shots; ++s, ++written) {
        const Camera& camera = dice.chance(0.15) ? kSystemCamera : kCameras[static_cast<std::size_t>(era)];
        const bool video = dice.chance(kVideos);
        const bool copy = !last_hash.empty() && !video && dice.chance(kCopies);
        // burst_left counts the shots still to come in the burst. If 2 is drawn, the next two
        // shots find 2 and 1 here and keep the hash and look, and the third finds 0 and starts
        // anew.
        if (burst_left-- <= 0) {
          // Most shots stand alone; one in eight starts a burst of two to five.
          burst_left = dice.chance(0.12) ? static_cast<int>(dice.between(1, 4)) : 0;
          burst_hash = dice.chance(kDarkShots) ? nudged(0, static_cast<int>(dice.between(0, 6)), dice) : dice.bits();
          burst_look = look_seed(dice);
          clock += dice.between(30, 900);
        } else {
          clock += dice.between(1, 8);
        }
        // Runs from 1 to 9999 and then starts at 1 again, always with four digits in the name.
        counter = counter % 9999 + 1;
        const char* extension = video ? (camera.prefix[0] == 'I' ? "MOV" : "MP4") : "JPG";
        // A copy takes the number of the shot before it with " (1)" added, as in IMG_0012 (1).JPG
        // after IMG_0012.JPG. The counter has moved on regardless, so the next shot is 0014.
        const std::string name = copy ? fmt::format("{}{:04} (1).{}", camera.prefix, counter - 1, extension)
                                      : fmt::format("{}{:04}.{}", camera.prefix, counter, extension);
        const std::string path = fmt::format("{}/{}", folder, name);
        const std::string hash = copy ? last_hash : fmt::format("{:016x}{:016x}{:016x}{:016x}", dice.bits(), dice.bits(), dice.bits(), dice.bits());
        last_hash = hash;
        // Each shot is up to 3 bits away from the burst's hash, so two shots of one burst differ
        // in at most 6.
        const std::string phash = hex64(nudged(burst_hash, static_cast<int>(dice.between(0, 3)), dice));
        const std::string taken = rfc3339_utc(clock);
        const std::string modified = rfc3339_utc(clock + dice.between(0, 3));
        const bool undated = dice.chance(kUndated);
        // Rows record their thumbnails relative to the data folder, as indexing does; a
        // look's source names the whole path.
        const std::string thumbnail_name = picture_name("thumb", static_cast<std::int64_t>(dice.bits() % kThumbnails));
        const std::string thumbnail = fmt::format("{}/{}", db::kThumbsFolderInData, thumbnail_name);
        const std::string thumbnail_file = (thumbs / thumbnail_name).string();
        // No screenshots in the first two camera eras, which are the first quarter of the days.
        const bool screenshot = !video && era >= 2 && dice.chance(0.04);
        const int width = video ? 1920 : camera.width, height = video ? 1080 : camera.height;

        std::optional<std::string> labels;
        if (dice.chance(kLabelledItems)) {
          // The event's theme comes first with a score of at least 0.2. The extra labels stay
          // below 0.2, so they never outrank it, though one of them may repeat it.
          std::string text = fmt::format("[{{\"label\":\"{}\",\"score\":{:.3f}}}", screenshot ? "screenshot_ui" : theme,
                                         dice.uniform(0.2, 0.6));
          for (std::int64_t n = dice.between(0, 3); n > 0; --n) {
            text += fmt::format(",{{\"label\":\"{}\",\"score\":{:.3f}}}", kLabels[dice.index(20)],
                                dice.uniform(0.05, 0.2));
          }
          labels = text + "]";
        }
        std::optional<std::string> transcript;
        if (video && dice.chance(0.3)) {
          transcript = "";
          for (std::int64_t n = dice.between(3, 12); n > 0; --n) {
            *transcript += fmt::format("{}{}", transcript->empty() ? "" : " ", kTranscriptWords[dice.index(kTranscriptWords.size())]);
          }
        }
        // Faces: on about a third of the photos, so that the library holds its share.
        int face_count = 0;
        // Aims at the goal by chance and uses it as the stop. 0.28 of the photos that are not
        // screenshots, with 1.8 faces on average, make about 0.445 faces an item against the goal
        // of 0.448. The test comes before the faces are added, so the total can pass the goal by
        // up to three.
        if (!video && !screenshot && faces < face_goal && dice.chance(0.28)) {
          face_count = static_cast<int>(dice.between(1, 2) + (dice.chance(0.3) ? dice.between(0, 2) : 0));
        }

        db::Statement& row = *item;
        // SQLite refuses new values for a statement that has been run and not reset.
        row.reset();
        // An empty optional is stored as NULL. The aesthetic score, the labels and indoor or
        // outdoor are present or absent together, as are the four place values. An undated item
        // has the file's time as its capture time and the last flag set to say so.
        Status bound = row.bind_all(
            path, name, video ? dice.between(10'000'000, 400'000'000) : dice.between(1'500'000, 9'000'000), hash,
            video ? "video" : "photo", width, height, undated ? modified : taken,
            placed ? std::optional<double>(city.lat + dice.normal(0.03)) : std::nullopt,
            placed ? std::optional<double>(city.lon + dice.normal(0.03)) : std::nullopt, camera.make,
            camera.model, dice.between(50, 3200), dice.uniform(1.8, 8), fmt::format("1/{}", dice.between(30, 4000)),
            dice.uniform(4, 85), video ? std::optional<double>(dice.uniform(3, 180)) : std::nullopt, thumbnail, phash,
            video ? std::optional<double>() : std::optional<double>(dice.uniform(2, 100)),
            labels ? std::optional<double>(dice.uniform(2, 9)) : std::nullopt, labels,
            labels ? std::optional<std::string>(outdoors ? "outdoor" : "indoor") : std::nullopt,
            face_count ? std::optional<int>(face_count) : std::optional<int>(0), transcript, modified,
            placed ? std::optional<std::string>(city.country) : std::nullopt,
            placed ? std::optional<std::string>(city.city) : std::nullopt, dice.chance(0.01) ? 1 : 0,
            dice.uniform(0, 1), screenshot ? "screenshot" : "camera",
            video ? std::optional<int>() : std::optional<int>(kBlurScoreVersion),
            video ? std::optional<int>(kVideoTimeVersion) : std::nullopt, undated ? 1 : 0);
        if (!bound) return bound;
        if (Status done = row.run(); !done) return done;
        // Read before the next insert, which may change it; the look, faces and tag below all hang
        // on this id.
        const std::int64_t id = connection.last_insert_rowid();

        look->reset();
        // The key is made from the same hash, modified time and thumbnail path as the row above,
        // so the look counts as belonging to that row. Changing one of them there means changing
        // it here.
        Status looked = look->bind_all(id, db::Blob{db::look_source_key(phash, modified, thumbnail_file)},
                                       db::Blob{look_bytes(burst_look, dice)});
        if (!looked) return looked;
        if (Status done = look->run(); !done) return done;

        for (int f = 0; f < face_count; ++f) {
          // Strangers are drawn once for the event, so the same unknown face can come back in
          // several of its photos, as an unnamed group would.
          const bool stranger = !strangers.empty() && dice.chance(0.15);
          const Person* person = stranger ? nullptr : cast[dice.index(cast.size())];
          const std::vector<float>& direction =
              person ? person->direction : strangers[dice.index(strangers.size())];
          // Stranger faces stay unnamed; the known people's mostly named, some waiting for the matcher.
          const bool is_named = person && dice.chance(kNamedShare / 0.89);
          // A face is 5 to 20 hundredths of the picture's width and a quarter taller than wide.
          // The corner is then drawn from what room is left, so the box stays inside the picture.
          const double w = dice.uniform(0.05, 0.2) * width, h = w * 1.25;
          face->reset();
          // About half the named faces carry a match confidence; the other named ones, and all the
          // unnamed, have NULL there.
          Status bound_face = face->bind_all(
              id, fmt::format("[{:.1f},{:.1f},{:.1f},{:.1f}]", dice.uniform(0, width - w), dice.uniform(0, height - h), w, h),
              db::Blob{face_embedding(direction, dice)},
              is_named ? std::optional<std::int64_t>(person->id) : std::nullopt,
              is_named && dice.chance(0.5) ? std::optional<double>(dice.uniform(0.55, 0.95)) : std::nullopt,
              db::stored_face_preview_path(picture_name("face", static_cast<std::int64_t>(dice.bits() % kFacePreviews))),
              fmt::format("{} x {} {}", width, height, phash), dice.uniform(0.86, 0.99));
          if (!bound_face) return bound_face;
          if (Status done = face->run(); !done) return done;
          ++faces;
          named += is_named;
        }
        if (event_tag) {
          tag->reset();
          if (Status bound_tag = tag->bind_all(id, *event_tag); !bound_tag) return bound_tag;
          if (Status done = tag->run(); !done) return done;
        }
      }
      clock += dice.between(3600, 3 * 3600);
    }
  }
  // SQLite will not commit while a writing statement is still in progress, so all four are reset
  // first.
  item->reset();
  look->reset();
  face->reset();
  tag->reset();
  if (Status committed = connection.exec("COMMIT"); !committed) return committed;
  fmt::print("catalogue: {} items in {} day folders, {} people, {} faces ({} named)\n", written, days,
             people.size(), faces, named);
  // Gives SQLite's query planner statistics on the finished tables, so that its plans rest on the
  // real sizes and spread of the data.
  return connection.exec("ANALYZE");
}

// The thumbnails and face previews the rows point at, made when missing (a run folder
// cleared by hand loses them, and the screens read them).
Status make_missing_pictures(const fs::path& thumbs) {
  // The last face preview is the last file to get its name, after all the thumbnails, so finding
  // it means that both sets were finished. If it is missing, both are made again in full.
  if (fs::exists(picture(thumbs / "face_previews", "face", kFacePreviews - 1))) return {};
  if (Status made = make_pictures(thumbs, "thumb", kThumbnails, "512x384"); !made) return made;
  return make_pictures(thumbs / "face_previews", "face", kFacePreviews, "256x256");
}

Status build(const fs::path& folder, int rows) {
  const fs::path run = folder / "run";
  const fs::path thumbs = run / "thumbs";
  Timer timer;
  if (Status made = make_missing_pictures(thumbs); !made) return made;
  const fs::path building = folder / "building.db";
  std::error_code ignored;  // what an interrupted build left
  // The side files must go too: SQLite would take a leftover -wal file as belonging to the new
  // database of the same name.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(building.string() + suffix, ignored);
  {
    // The inner block closes the database before the file is renamed below.
    Result<db::CatalogDb> db = db::open_database(building);
    if (!db) return fail(std::move(db.error()));
    const fs::path root = folder / "Pictures";
    fs::create_directories(root, ignored);
    auto connection = db->lock();
    if (Status written = write_library(*connection, thumbs, root, rows); !written) return written;
    // Moves everything from the write-ahead log into the main file, because only that file is
    // renamed.
    if (Status checkpoint = connection->exec("PRAGMA wal_checkpoint(TRUNCATE)"); !checkpoint) {
      return checkpoint;
    }
  }
  std::error_code error;
  // Comes last because kept_library takes a pristine.db that exists as a finished one. An
  // interrupted build leaves only building.db, which the next build removes.
  fs::rename(building, folder / "pristine.db", error);
  if (error) return fail(AppError::from_error_code(error));
  fmt::print("catalogue: built in {:.0f} s\n", timer.ms() / 1000);
  return {};
}

}  // namespace

fs::path kept_libraries_folder() {
  // A variable that is set but empty counts as not set.
  if (const char* chosen = std::getenv("SORVI_BENCH_LIBRARIES"); chosen && *chosen) return chosen;
  return fs::path(SORVI_BENCH_BUILD_DIR) / "bench-libraries";
}

Result<ShapedLibrary> kept_library(int rows) {
  const fs::path folder = kept_libraries_folder() / std::to_string(rows);
  std::error_code error;
  fs::create_directories(folder / "run", error);
  if (error) return fail(AppError::from_error_code(error));
  ShapedLibrary library{folder / "pristine.db", folder / "run"};
  // Only a missing file leads to a build. A change to the shape above does not reach libraries
  // already kept; their folder has to be removed first.
  if (!fs::exists(library.pristine)) {
    if (Status built = build(folder, rows); !built) return fail(std::move(built.error()));
  }
  // A build with a newer schema brings the kept file up to it once, its pages too.
  const std::uintmax_t before = fs::file_size(library.pristine, error);
  Timer timer;
  Result<bool> upgraded = db::upgrade_page_size(library.pristine, {});
  if (!upgraded) return fail(std::move(upgraded.error()));
  {
    // Closed again at the end of this block, before the file is compacted.
    Result<db::CatalogDb> db = db::open_database(library.pristine);
    if (!db) return fail(std::move(db.error()));
    auto connection = db->lock();
    // Its looks, their sources and faces in their compact forms, as the application's start leaves them
    // (app/compact_forms.h).
    Result<std::int64_t> looks =
        db::repack_stored_looks(*connection, media::kPlainLookFormat, media::repack_look);
    if (!looks) return fail(std::move(looks.error()));
    Result<std::int64_t> sources = db::shorten_look_sources(*connection);
    if (!sources) return fail(std::move(sources.error()));
    Result<std::int64_t> faces = db::halve_face_embeddings(*connection);
    if (!faces) return fail(std::move(faces.error()));
    // Brings the repacked rows into the main file before the pass below works on it.
    Status checkpoint = connection->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    if (!checkpoint) return fail(std::move(checkpoint.error()));
  }
  // Without the pages that freed.
  Result<bool> compacted = db::upgrade_page_size(library.pristine, {});
  if (!compacted) return fail(std::move(compacted.error()));
  // A file that is already up to date goes through quickly and prints nothing.
  if (timer.ms() > 1000) {
    fmt::print("catalogue: brought to the current schema in {:.1f} s ({:.2f} GB before, {:.2f} GB after)\n",
               timer.ms() / 1000, static_cast<double>(before) / 1e9,
               static_cast<double>(fs::file_size(library.pristine, error)) / 1e9);
  }
  return library;
}

Result<fs::path> fresh_run(const ShapedLibrary& library) {
  std::error_code error;
  // Clears what the last run left, including the database and any side files that would otherwise
  // meet the new copy. The thumbnails stay, since they are slow to make and the same for every
  // run.
  for (const fs::directory_entry& entry : fs::directory_iterator(library.run, error)) {
    if (entry.path().filename() == "thumbs") continue;
    fs::remove_all(entry.path(), error);
    if (error) return fail(AppError::from_error_code(error));
  }
  // Also catches a run folder that could not be opened, in which case the loop above did not run
  // at all.
  if (error) return fail(AppError::from_error_code(error));
  if (Status made = make_missing_pictures(library.run / "thumbs"); !made) return fail(std::move(made.error()));
  // Runs work on a copy, so what they write does not reach the kept file. Without the clearing
  // above this would fail, as copy_file does not replace a file that exists.
  fs::copy_file(library.pristine, library.run / "sorvi.db", error);
  if (error) return fail(AppError::from_error_code(error));
  return library.run;
}

}  // namespace sorvi::bench
