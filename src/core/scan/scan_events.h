#pragma once
// The events of the library scan and the file watcher, and their JSON payloads:
//   "scan-seeded"            {"sessionId", "total"}
//   "scan-progress"          ScanProgress (records/library_records.h)
//   "scan-done"              {"sessionId", "discovered", "indexedOk", "indexedFailed",
//                             "missingRoots": [texts: roots that were no existing folder],
//                             "outOfReach": [texts: other folders out of reach whose items
//                             stay, a drive that is away among them]}
//   "library-files-changed"  {"paths": [texts]}

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_codec.h"

namespace sorvi::scan {

inline constexpr std::string_view kScanSeededEvent = "scan-seeded";
inline constexpr std::string_view kScanProgressEvent = "scan-progress";
inline constexpr std::string_view kScanDoneEvent = "scan-done";
inline constexpr std::string_view kLibraryFilesChangedEvent = "library-files-changed";

struct ScanSeeded {
  std::string session_id;
  std::uint64_t total = 0;
};

struct ScanDone {
  std::string session_id;
  std::uint64_t discovered = 0;
  std::uint64_t indexed_ok = 0;
  std::uint64_t indexed_failed = 0;
  std::vector<std::string> missing_roots;
  std::vector<std::string> out_of_reach;
};

struct LibraryFilesChanged {
  std::vector<std::string> paths;
};

}  // namespace sorvi::scan

namespace sorvi {

template <>
struct JsonRecord<scan::ScanSeeded> {
  static constexpr std::string_view kName = "ScanSeeded";
  static constexpr auto kFields = std::make_tuple(field("sessionId", &scan::ScanSeeded::session_id),
                                                  field("total", &scan::ScanSeeded::total));
};

template <>
struct JsonRecord<scan::ScanDone> {
  static constexpr std::string_view kName = "ScanDone";
  static constexpr auto kFields =
      std::make_tuple(field("sessionId", &scan::ScanDone::session_id),
                      field("discovered", &scan::ScanDone::discovered),
                      field("indexedOk", &scan::ScanDone::indexed_ok),
                      field("indexedFailed", &scan::ScanDone::indexed_failed),
                      field("missingRoots", &scan::ScanDone::missing_roots),
                      field("outOfReach", &scan::ScanDone::out_of_reach));
};

template <>
struct JsonRecord<scan::LibraryFilesChanged> {
  static constexpr std::string_view kName = "LibraryFilesChanged";
  static constexpr auto kFields =
      std::make_tuple(field("paths", &scan::LibraryFilesChanged::paths));
};

}  // namespace sorvi
