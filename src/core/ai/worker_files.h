#pragma once
// The files of the workers folder built into the program: the pinned package list of
// the private Python environment, the two worker scripts and the protocol module
// both import. The bytes live as long as
// the program; the views never dangle.

#include <string>
#include <string_view>
#include <vector>

namespace sorvi::ai {

// workers/requirements.txt, byte for byte.
std::string_view pinned_requirements();
// workers/face_worker.py and workers/clip_worker.py, byte for byte.
std::string_view face_worker_source();
std::string_view clip_worker_source();
// workers/worker_protocol.py, byte for byte: written beside the scripts.
std::string_view worker_protocol_source();

// The package pins of a requirements text, in order: every line with its
// comment ("#" onwards) and surrounding blanks removed, empty lines skipped.
std::vector<std::string> package_specs(std::string_view requirements);

}  // namespace sorvi::ai
