/*
 * Checks how json_kind describes C++ types as JSON kinds and which records it enters in a
 * WireRecordCatalog on the way. The JsonRecord specialisations give each struct its wire name and
 * field tuple, and must stand before the first use that would instantiate them. One test compares
 * the catalogue's entry for a nested record with a table of expected rows; the other gives two
 * types one name and expects a panic.
 */
#include "base/json_shape.h"

#include <gtest/gtest.h>

#include "base/panic.h"

namespace sorvi {

// A record that reaches another record, itself (through an optional list) and every
// kind of value.
struct ShapePlace {
  std::string label;
};
struct ShapeNode {
  std::int64_t id = 0;
  std::optional<std::string> note;
  std::vector<ShapePlace> places;
  // A vector may be declared on the still incomplete ShapeNode; the type only has to be complete
  // before the vector's members are used.
  std::optional<std::vector<ShapeNode>> children;
  std::map<std::string, std::optional<double>> scores;
  std::vector<std::pair<std::string, std::uint32_t>> counts;
  bool hidden = false;
};
// Another type that claims ShapePlace's name.
struct ShapeImpostor {
  std::string label;
};

template <>
struct JsonRecord<ShapePlace> {
  static constexpr std::string_view kName = "ShapePlace";
  static constexpr auto kFields = std::make_tuple(field("label", &ShapePlace::label));
};

template <>
struct JsonRecord<ShapeNode> {
  static constexpr std::string_view kName = "ShapeNode";
  // The modifiers set the two flags the first test reads back: omitted_when_absent gives
  // left_out_when_absent, defaulted gives may_be_left_out. An optional type alone sets neither, as
  // "children" shows.
  static constexpr auto kFields = std::make_tuple(
      field("id", &ShapeNode::id), field("note", &ShapeNode::note).omitted_when_absent(),
      field("places", &ShapeNode::places).defaulted(), field("children", &ShapeNode::children),
      field("scores", &ShapeNode::scores), field("counts", &ShapeNode::counts),
      field("hidden", &ShapeNode::hidden).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<ShapeImpostor> {
  static constexpr std::string_view kName = "ShapePlace";
  static constexpr auto kFields = std::make_tuple(field("label", &ShapeImpostor::label));
};

namespace {

TEST(JsonShape, NamesEachKindAsTheCodecWritesIt) {
  WireRecordCatalog catalog;
  EXPECT_EQ(json_kind<ShapeNode>(catalog), "record ShapeNode");
  // ShapeNode and ShapePlace. Naming ShapeNode again through its own children adds no third entry
  // and does not recurse without end.
  ASSERT_EQ(catalog.records().size(), 2u);

  struct Row {
    std::string key;
    std::string kind;
    bool may_be_left_out;
    bool left_out_when_absent;
  };
  const std::vector<Row> expected = {
      {"id", "number", false, false},
      {"note", "optional string", false, true},
      {"places", "array of record ShapePlace", true, false},
      {"children", "optional array of record ShapeNode", false, false},
      {"scores", "map of optional number", false, false},
      {"counts", "array of tuple of (string, number)", false, false},
      {"hidden", "boolean", true, false},
  };
  const WireRecord& node = catalog.records().at("ShapeNode");
  // Fatal on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(node.fields.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].key);
    EXPECT_EQ(node.fields[i].key, expected[i].key);
    EXPECT_EQ(node.fields[i].kind, expected[i].kind);
    EXPECT_EQ(node.fields[i].may_be_left_out, expected[i].may_be_left_out);
    EXPECT_EQ(node.fields[i].left_out_when_absent, expected[i].left_out_when_absent);
  }
  EXPECT_EQ(catalog.records().at("ShapePlace").fields.size(), 1u);
}

TEST(JsonShape, TwoTypesUnderOneRecordNameAreABug) {
  set_panic_hook([](const PanicInfo&) {});
  WireRecordCatalog catalog;
  // The first type takes the name. The second has the same single string field, so the panic comes
  // from the type being another one, not from a different shape.
  static_cast<void>(json_kind<ShapePlace>(catalog));
  const auto caught =
      run_catching_panic([&] { static_cast<void>(json_kind<ShapeImpostor>(catalog)); });
  // Reset before the fatal assertion, which returns from the test when it fails and would leave
  // the silent hook installed.
  set_panic_hook(nullptr);
  ASSERT_TRUE(caught.has_value());
  EXPECT_EQ(caught->message, "two records are named ShapePlace");
}

}  // namespace
}  // namespace sorvi
