#pragma once
// Which steps one enrichment run takes, fixed at its start from the mode and the
// settings read then.
//
//   mode      faces               scenes               places  final matching
//   full      scanning and faces  scanning and scenes  yes     faces
//   places    no                  no                   yes     no
//   people    scanning and faces  no                   no      faces
//   scenes    no                  scanning and scenes  no      no
//
// "scanning" is local_photo_scanning, "faces" face_grouping_enabled, "scenes"
// scene_analysis_enabled. The final matching does not look at local_photo_scanning:
// it matches the faces already stored.

#include <string_view>

#include "core/db/settings.h"
#include "records/request_records.h"

namespace sorvi::enrich {

struct StepSwitches {
  bool faces = false;
  bool scenes = false;
  bool places = false;
  bool final_matching = false;

  friend bool operator==(const StepSwitches&, const StepSwitches&) = default;
};

StepSwitches step_switches(EnrichmentMode mode, const db::AppSettings& settings);

// The mode as the start line writes it: "Full", "Places", "People", "Scenes".
std::string_view mode_log_name(EnrichmentMode mode);

}  // namespace sorvi::enrich
