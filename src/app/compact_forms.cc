/*
 * Runs three rewriting passes under one hold of the catalogue's lock: looks, then their sources,
 * then face embeddings. The first pass to fail ends the run with its error, and the later ones do
 * not start. Each pass gets its own progress printer, so their timings stay apart.
 */
#include "app/compact_forms.h"

#include <chrono>
#include <cstdio>

#include "core/db/stored_forms.h"
#include "core/media/look_signature.h"

namespace sorvi::app {
namespace {

// Prints a line at most every few seconds, and the last one.
db::FormProgress progress_printer(const char* what) {
  // The closure keeps the pointer, not a copy of the text, so `what` must outlive it; string
  // literals do.
  return [what, last = std::chrono::steady_clock::time_point{}](std::int64_t done,
                                                                 std::int64_t total) mutable {
    const auto now = std::chrono::steady_clock::now();
    // A call 1.9 s after the last line prints nothing, unless done has reached total.
    if (done < total && now - last < std::chrono::seconds(2)) return;
    last = now;
    std::fprintf(stderr, "sorvi: storing %s in fewer bytes, once: %lld of %lld\n", what,
                 static_cast<long long>(done), static_cast<long long>(total));
  };
}

}  // namespace

Result<bool> compact_stored_forms(db::CatalogDb& db) {
  auto connection = db.lock();
  Result<std::int64_t> looks = db::repack_stored_looks(
      *connection, media::kPlainLookFormat, media::repack_look, progress_printer("looks"));
  if (!looks) return fail(std::move(looks.error()));
  Result<std::int64_t> sources =
      db::shorten_look_sources(*connection, progress_printer("looks' sources"));
  if (!sources) return fail(std::move(sources.error()));
  Result<std::int64_t> faces =
      db::halve_face_embeddings(*connection, progress_printer("face embeddings"));
  if (!faces) return fail(std::move(faces.error()));
  return *looks + *sources + *faces > 0;
}

}  // namespace sorvi::app
