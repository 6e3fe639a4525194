#pragma once
// Bringing the catalogue's larger values to their compact stored forms, once: looks
// from the plain form to the packed one (media/look_signature.h), looks' sources from
// their whole text to their key (look_signatures.h) and faces' embeddings from full to
// half precision (embedding_blob.h). Both earlier forms stay readable, so a
// catalogue part-way through is whole: each step rewrites a chunk of rows in one
// transaction (a migration step, migration_step.h), and a process killed between
// chunks leaves the rest for the next open. A partial index holds the rows still in an
// earlier form, so an open that finds none reads nothing more and writes nothing.
//
// The rewritten rows leave their pages part empty inside the file; the file shrinks when
// it is next rewritten, which the first chunk marks as due (mark_rewrite_due,
// page_size.h).
//
// Run on the caller's connection and thread, whose CatalogDb lock the caller holds.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// The current form of a stored look of the plain form, or none for bytes that are no
// such look. Called from several threads at once.
using LookRepacker = std::function<std::optional<std::string>(std::string_view plain)>;

// Called after each chunk with the rows rewritten so far and the rows there were.
using FormProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Stores each look of the plain form (first byte `plain_format`) as `repack` gives it;
// a look it cannot read is deleted, as it would be taken again anyway. Returns the number
// of looks rewritten or deleted. Fails with the database's error; the chunks done stay.
Result<std::int64_t> repack_stored_looks(Connection& connection, std::uint8_t plain_format,
                                         const LookRepacker& repack,
                                         const FormProgress& progress = {});

// Stores each look's source kept as its whole text as its key. Returns the number of
// sources rewritten. Fails with the database's error; the chunks done stay.
Result<std::int64_t> shorten_look_sources(Connection& connection,
                                          const FormProgress& progress = {});

// Stores each face's embedding of full precision in half precision. Returns the number
// of faces rewritten. Fails with the database's error; the chunks done stay.
Result<std::int64_t> halve_face_embeddings(Connection& connection,
                                           const FormProgress& progress = {});

}  // namespace sorvi::db
