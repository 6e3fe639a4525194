#pragma once
// Face boxes as stored (face_instances.bbox_json): a JSON array of numbers, read into
// 32-bit reals. The people overview weighs every named face by its box at each start, a
// few hundred thousand at a million items, so the plain form every writer stores is read
// without a JSON document; any other text goes through the JSON parser, and both give
// the same numbers, bit for bit.

#include <string_view>
#include <vector>

namespace sorvi::db {

// The box of `bbox_json`: a JSON array of numbers (blanks, tabs and line breaks around
// it allowed), each read as a 64-bit real and narrowed to a 32-bit one. Anything else,
// a number beyond the range of a 64-bit real included, gives an empty box.
std::vector<float> parse_bbox(std::string_view bbox_json);

// The area of a face box (width times height in 32-bit floats); 0 for a box of fewer
// than four numbers, or a negative or NaN product.
float box_area(const std::vector<float>& box);
// box_area of the box `bbox_json` holds: 0 too for a box that does not parse.
float face_area(std::string_view bbox_json);

}  // namespace sorvi::db
