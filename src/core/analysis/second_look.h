#pragma once
// SecondLook: what the near-duplicate and burst groupings ask before they link two rows
// whose difference hashes are close: do the two pictures really look alike? A hash
// alone links flat, smoothly graded and vignetted pictures whatever they show, and
// screenshots of one app or pictures made on one texture whatever their content.
//
// A grouping calls prepare() with the rows it is about to compare (positions into its
// rows), then alike() and colourless() for those rows, possibly from several threads at
// once; the next prepare() replaces the prepared rows. Implementations: catalog_looks.h.
//
// The second look confirms candidate pairs, whichever search found them: the groupings
// ask it about pairs their hashes bring together, and any other search for candidates
// can ask it the same; what it needs of each row is taken once and kept with the row
// (catalog_looks.h), never read from the original file per pair.
//
// Shots of one burst get the usual look (media::looks_alike): one scene, whatever moved
// in it. Near duplicates whose hashes carry detail get the look for copies
// (media::looks_copies): one picture, resized, re-saved or edited, with no region that
// shows something else; pages (screenshots of notes, chats, an app's screens) also at
// the detail of a line of text, so that another line, code or message is another
// picture. A pair with a hash that has (nearly) no detail, as a flat or
// smoothly graded picture has, is only linked on a strict look (media::looks_the_same):
// such hashes are close whatever the pictures show, so only a copy that agrees
// everywhere, in grey and colour, counts.

#include <cstddef>
#include <optional>
#include <span>

#include "base/app_error.h"

namespace sorvi::media {
struct PreparedLook;
}

namespace sorvi::analysis {

// How closely a pair is looked at.
enum class Scrutiny { kUsual, kCopy, kStrict };

class SecondLook {
 public:
  virtual ~SecondLook() = default;

  // Fails with the reason the looks could not be had at all (the catalogue's error);
  // a row whose look cannot be taken is no failure, it merely looks like nothing.
  virtual Status prepare(std::span<const std::size_t> rows) = 0;

  // Whether two prepared rows look alike under that scrutiny; false for a row without a
  // look. Safe from several threads at once between prepare() calls.
  virtual bool alike(std::size_t a, std::size_t b, Scrutiny scrutiny) const = 0;

  // Whether the picture of a prepared row has no colour (media::looks_colourless); false
  // for a row without a look. Safe from several threads at once between prepare() calls.
  virtual bool colourless(std::size_t row) const = 0;

  // What colourless() answered of the row when it was last prepared, for a second look
  // that keeps it; none for a row never prepared, or by one that keeps nothing. A
  // grouping that asks nothing else of a row need not prepare it again.
  virtual std::optional<bool> colourless_when_prepared(std::size_t /*row*/) const {
    return std::nullopt;
  }

  // Whether this second look decides by the media looks that look() gives: alike(a, b,
  // kStrict) is then media::looks_the_same of the two looks, and false when either row
  // has none. A grouping may then compare only the pairs that the strict look's floor
  // (media/same_look_floor.h) leaves together, instead of every pair.
  virtual bool gives_looks() const { return false; }

  // The look of a prepared row, when gives_looks(); nullptr for a row without one.
  // Valid until the next prepare(). Safe from several threads at once between
  // prepare() calls.
  virtual const media::PreparedLook* look(std::size_t /*row*/) const { return nullptr; }
};

}  // namespace sorvi::analysis
