#pragma once
// Highlight scores: every media item's place in "best first" lists, from its quality
// and aesthetic score, with spare members of duplicate groups pushed down.

#include <cstdint>
#include <span>
#include <vector>

#include "base/app_error.h"
#include "core/analysis/media_row.h"
#include "core/analysis/second_look.h"
#include "core/db_engine/catalog_db.h"
#include "core/db_engine/catalog_steps.h"
#include "core/db/highlight_scores.h"

namespace sorvi::analysis {

inline constexpr std::int64_t kHighlightRows = 500'000;

// (extra ? 0.38 : 1) x quality x 0.72 + A x 0.28, where A = (a - 1) / 9 x 25 for the
// aesthetic score a held to 1..10 (5 when there is none): 0 to 79 points.
double highlight_score(const MediaRow& row, bool duplicate_extra);

// One entry per row, in row order. A row is a duplicate extra when it is a member, but
// not the best, of any exact group, near-duplicate group (10 bits) or burst (2 s, 14
// bits) over these rows, near duplicates and bursts confirmed by `looks`; groups may
// overlap, so the best of one group can be the extra of another. Fails with the second
// look's failure.
Result<std::vector<db::HighlightUpdate>> highlight_updates(std::span<const MediaRow> rows,
                                                           SecondLook& looks);

// Scores the newest kHighlightRows rows of the catalogue and stores every score and
// flag in one transaction, after the whole computation: the catalogue is reached in
// short steps (db/catalog_steps.h), to read and then to write, and by the second look to
// read and keep the looks of thumbnails (catalog_looks.h), none of them while a
// thumbnail is read or a group worked out. Rows beyond the limit keep their values.
// Result: the number of rows scored; the database's error of the read or the write (a
// failed write changes nothing).
Result<std::uint64_t> recompute_highlight_scores(const db::CatalogSteps& catalog);

}  // namespace sorvi::analysis
