#pragma once
// A catalogue shaped like a real library, for the benchmarks that time what a user of a
// large library waits for. Twenty years of days, one folder per day directly in the
// library folder ("Pictures / 2014-07-19"), each day's shots in events of about forty,
// more of them in later years and in summers; bursts of near-identical shots with close
// difference hashes, a few exact copies, dark and flat shots whose hashes all lie close
// together; phones then cameras by era; a tenth videos, some with a transcript; a
// screenshot or a document now and then. A third of the events placed (a home town and
// trips), scene labels on most items, user tags on some events. Faces on about half as
// many rows as there are items, each with a real-size embedding (512 floats) near its
// person's, seven in ten named; the rest of a few known people not yet matched and of
// strangers. A stored look for every item, taken from the thumbnail it shows. The same
// library on every run.
//
// Built libraries are kept, one folder per size, below $SORVI_BENCH_LIBRARIES or else
// the build folder's "bench-libraries" (never the home directory):
//
//   <size>/pristine.db    the catalogue as built, brought to the current schema
//   <size>/run/           a data directory to serve: its thumbnails stay, its catalogue
//                         is a fresh copy of pristine.db for every run
//
// The rows point at thumbnails and face previews under run/thumbs, so the folder must
// not move once built. One process at a time per size.

#include <filesystem>

#include "base/app_error.h"

namespace sorvi::bench {

struct ShapedLibrary {
  std::filesystem::path pristine;  // the kept catalogue
  std::filesystem::path run;       // the data directory to serve
};

// The folder kept libraries live in.
std::filesystem::path kept_libraries_folder();

// The kept library of `rows` items, built first when there is none (printing how long
// that took), and brought to the current schema (printing how long that took when it
// changed anything). Fails with the reason when it cannot be built or opened.
Result<ShapedLibrary> kept_library(int rows);

// A copy of the pristine catalogue as the run folder's catalogue, with nothing of an
// earlier run left beside it; the run folder. Fails with the file system's error.
Result<std::filesystem::path> fresh_run(const ShapedLibrary& library);

}  // namespace sorvi::bench
