#pragma once
// The wire contract between the core and the front end, as JSON, for the check that the
// front end's records and command calls agree with the core (`sorvi wire-contract`):
//
//   {"commands": [{"name", "mode": "sync"|"async",
//                  "arguments": [{"key", "kind", "optional"}], "answer": KIND}],
//    "records":  [{"name", "fields": [{"key", "kind", "mayBeLeftOut",
//                                      "leftOutWhenAbsent"}]}],
//    "events":   [{"name", "payload": KIND}]}
//
// Commands in table order, records by name. Kinds are worded as base/json_shape.h says;
// an event whose payload is written field by field rather than from a record has the
// payload kind "written by hand". Every record a command or an event reaches is listed.

#include <string>

#include "app/command_table.h"

namespace sorvi::platform {

// The contract of `table` and of the core's events, indented for reading.
std::string wire_contract_json(const app::CommandTable& table);

}  // namespace sorvi::platform
