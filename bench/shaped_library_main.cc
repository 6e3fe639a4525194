// Makes the kept library of a size (shaped_library.h) when there is none and prints the
// data directory to serve; with --fresh, the run folder gets a fresh copy of the kept
// catalogue first. What the browser benchmarks call before they start the program.
//
//   shaped_library ROWS [--fresh]

#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "shaped_library.h"

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 0;
  if (rows <= 0) {
    fmt::print(stderr, "usage: shaped_library ROWS [--fresh]\n");
    return 2;
  }
  sorvi::Result<sorvi::bench::ShapedLibrary> library = sorvi::bench::kept_library(rows);
  if (!library) {
    fmt::print(stderr, "{}\n", library.error().full_text());
    return 1;
  }
  if (argc > 2 && std::string_view(argv[2]) == "--fresh") {
    if (sorvi::Result<std::filesystem::path> run = sorvi::bench::fresh_run(*library); !run) {
      fmt::print(stderr, "{}\n", run.error().full_text());
      return 1;
    }
  }
  fmt::print("data directory: {}\n", library->run.string());
  return 0;
}
