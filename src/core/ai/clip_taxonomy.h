#pragma once
// What the image-text worker is asked to score: the scene labels (each a slug and the
// prompt that describes it), the indoor and outdoor prompts, and the label thresholds.
// All built in; none comes from the user's settings. The slugs are also the scene label
// keys the catalogue stores and the interface lists.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvi::ai {

struct SceneLabelPrompt {
  std::string_view slug;
  std::string_view prompt;
};

// The scene taxonomy, in the order it is sent.
inline constexpr std::array<SceneLabelPrompt, 23> kSmartLabelTaxonomy = {{
    {"wedding", "a photo of a wedding with formal wear, flowers, or a cake"},
    {"birthday", "a photo of a birthday party with balloons, cake, candles, or gifts"},
    {"concert", "a photo of a concert or festival with a stage, crowd, or live music"},
    {"graduation", "a photo of a graduation with caps, gowns, diplomas, or ceremony"},
    {"funeral", "a photo of a funeral or memorial with formal somber clothing or cemetery"},
    {"beach", "a photo of a beach or coast with sand, ocean, umbrellas, or swimwear"},
    {"pool_resort",
     "a photo at a hotel or resort swimming pool with pool water, deck chairs, pool tiles, or "
     "inflatables, not the ocean beach"},
    {"hiking", "a photo of hiking or trekking with mountains, trails, backpacks, or forest views"},
    {"skiing", "a photo of skiing or winter sports with snow, skis, lifts, or goggles"},
    {"camping", "a photo of camping with a tent, campfire, or woods"},
    {"city_break", "a photo of a city with buildings, streets, landmarks, or urban scenery"},
    {"transit_car",
     "a photo from inside a car showing dashboard, steering wheel, or road through windows"},
    {"transit_train", "a photo of a train or metro interior, platform, or railway tracks"},
    {"on_water", "a photo on a boat or ferry with deck, water wake, or open water"},
    {"flight", "a photo from an airplane with wing, clouds from window, or cabin interior"},
    {"dining", "a photo of food, a restaurant meal, or people dining at a table"},
    {"nightlife", "a photo of nightlife or a party at a bar or club with drinks and dim lights"},
    {"sports_fitness",
     "a photo of competitive sports, a gym workout with equipment, team practice, stadium, or "
     "running track, not a casual resort pool or hotel pool lounging"},
    {"home_cozy", "a photo of a cozy home interior with living room, sofa, or pets indoors"},
    {"pets_animals", "a photo where dogs, cats, or other pets or animals are the main subject"},
    {"screenshot_ui",
     "a screenshot of a computer or phone interface, windows, menus, or lots of on-screen text"},
    {"document_scan",
     "a flat photo of a document, receipt, contract, or white paper with printed text"},
    {"technical_reference",
     "a close-up photo of mechanical parts, engine, bicycle gears, car engine bay, computer "
     "motherboard or internals, wiring harness, workshop diagnostic photo with machinery as the "
     "main subject"},
}};

// Outdoor first, then indoor.
inline constexpr std::array<std::string_view, 2> kIndoorOutdoorPrompts = {
    "a photograph taken outdoors in daylight or at night, showing open sky, streets, nature, "
    "beaches, mountains, sports fields, or building exteriors",
    "a photograph taken indoors inside a room, home, office, store, restaurant, museum, or "
    "vehicle interior with enclosed walls and artificial light",
};

// A label is kept when its score reaches both kMinLabelScore and kMinRelativeToPeak
// times the best score; at most kTopLabels are kept.
inline constexpr double kMinLabelScore = 0.12;
inline constexpr double kMinRelativeToPeak = 0.22;
inline constexpr std::int64_t kTopLabels = 5;

// The first line a stream worker is sent: compact JSON with the model folder (its text,
// unrepresentable bytes as U+FFFD), the taxonomy, the prompts and the thresholds,
// ended by one line feed.
std::string clip_worker_config_line(const std::filesystem::path& model_dir);

}  // namespace sorvi::ai
