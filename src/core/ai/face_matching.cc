/*
 * Loads the confirmed embeddings into one matcher, then walks the unassigned faces page by page,
 * scoring a whole page in one call before writing its assignments. The matcher is never rebuilt,
 * so assignments made here cannot influence later pages.
 */
#include "core/ai/face_matching.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/ai/face_matcher.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/face_queries.h"
#include "core/db/face_store.h"

namespace sorvi::ai {

Result<std::int64_t> match_unassigned_faces(db::CatalogDb& db, double threshold,
                                            double min_detection_score, std::int64_t limit) {
  auto confirmed = db::list_confirmed_face_embeddings(db);
  if (!confirmed) return fail(std::move(confirmed.error()));
  std::map<std::int64_t, std::vector<std::vector<float>>> references;
  for (const auto& [person_id, blob] : *confirmed) {
    if (std::optional<std::vector<float>> vector = db::decode_embedding(blob)) {
      // The person's entry is created only after a successful decode, so an empty map means no
      // usable reference.
      references[person_id].push_back(std::move(*vector));
    }
  }
  if (references.empty()) return 0;
  const FaceMatcher matcher(references);

  std::int64_t remaining = limit < 2 ? 1 : limit;
  std::int64_t after = 0;
  std::int64_t matched = 0;
  while (remaining > 0) {
    // A limit of 4500 asks for pages of 2000, 2000 and 500.
    auto page = db::list_unassigned_face_embeddings(db, after, std::min(remaining, kMatchPageSize),
                                                    min_detection_score);
    if (!page) return fail(std::move(page.error()));
    if (page->empty()) break;
    remaining -= static_cast<std::int64_t>(page->size());
    // Taken from the raw page, so undecodable rows also move the cursor forward.
    after = page->back().first;
    std::vector<std::int64_t> ids;
    std::vector<std::vector<float>> vectors;
    for (const auto& [face_id, blob] : *page) {
      if (std::optional<std::vector<float>> vector = db::decode_embedding(blob)) {
        ids.push_back(face_id);
        vectors.push_back(std::move(*vector));
      }
    }
    const std::vector<std::optional<FaceMatcher::Match>> matches = matcher.best_matches(vectors);
    // ids and vectors grow together, so matches[k] belongs to ids[k].
    for (std::size_t k = 0; k < ids.size(); ++k) {
      const std::optional<FaceMatcher::Match>& match = matches[k];
      // The negated comparison also rejects everything when the threshold is NaN.
      if (!match || !(match->score >= threshold)) continue;
      if (Status set = db::set_face_person(db, ids[k], match->person_id, match->score); !set) {
        return fail(std::move(set.error()));
      }
      ++matched;
    }
  }
  return matched;
}

}  // namespace sorvi::ai
