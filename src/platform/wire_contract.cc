/*
 * Describes the command table and the core's events as one JSON text. Commands and events are
 * worded first, and the catalog passed along collects the records they mention. The record section
 * is therefore built last, although it is printed between the other two.
 */
#include "platform/wire_contract.h"

#include <string_view>
#include <utility>
#include <vector>

#include "base/json_shape.h"
#include "commands/operation_events.h"
#include "core/ai/ai_prefetch.h"
#include "core/analysis/duplicate_analysis.h"
#include "core/enrich/enrichment_events.h"
#include "core/scan/scan_events.h"
#include "platform/page_dialogs.h"
#include "platform/plugin_calls.h"
#include "records/ai_records.h"
#include "records/library_records.h"

namespace sorvi::platform {
namespace {

struct EventShape {
  std::string_view name;
  std::string payload;
};

// The compiler does not check that the name and the payload type belong together, so a change to
// an emitter's payload needs the same change in core_events().
template <class Payload>
EventShape event(std::string_view name, WireRecordCatalog& catalog) {
  return {name, json_kind<Payload>(catalog)};
}

// The events the core emits. Each pairs the name its emitter uses with the payload type
// that emitter writes.
std::vector<EventShape> core_events(WireRecordCatalog& catalog) {
  // This list is kept by hand: an event missing here is missing from the contract.
  return {
      event<scan::ScanSeeded>(scan::kScanSeededEvent, catalog),
      event<ScanProgress>(scan::kScanProgressEvent, catalog),
      event<scan::ScanDone>(scan::kScanDoneEvent, catalog),
      event<scan::LibraryFilesChanged>(scan::kLibraryFilesChangedEvent, catalog),
      event<ScanProgress>(enrich::kEnrichmentProgressEvent, catalog),
      // Its two forms are written field by field (core/enrich/enrichment_events.h).
      {enrich::kEnrichmentDoneEvent, "written by hand"},
      event<ModelDownloadProgress>(ai::kModelDownloadProgressEvent, catalog),
      event<AiPrefetchStatus>(ai::kAiPrefetchDoneEvent, catalog),
      event<analysis::DupAnalyzeProgress>(analysis::kDupAnalyzeProgressEvent, catalog),
      event<UpdateProgress>(kUpdaterProgressEvent, catalog),
      event<ShellDialog>(kShellDialogEvent, catalog),
      event<ShellDialogClosed>(kShellDialogClosedEvent, catalog),
      event<commands::FileOperationWarning>(commands::kFileOperationWarningEvent, catalog),
  };
}

}  // namespace

std::string wire_contract_json(const app::CommandTable& table) {
  WireRecordCatalog catalog;
  using Ordered = nlohmann::ordered_json;  // keys in the order written, for reading
  // Starting from an explicit array makes an empty table print as [] rather than null.
  Ordered commands = Ordered::array();
  for (const app::CommandRow& row : table.rows()) {
    const app::CommandWireShape shape = row.wire_shape(catalog);
    Ordered arguments = Ordered::array();
    // The kinds run parallel to the row's arguments, so both lists must have the same length and
    // order.
    for (std::size_t i = 0; i < row.arguments.size(); ++i) {
      // A braced list of pairs that each begin with a string becomes a JSON object, not an array
      // of arrays.
      arguments.push_back({{"key", row.arguments[i].key},
                           {"kind", shape.argument_kinds[i]},
                           {"optional", row.arguments[i].optional}});
    }
    commands.push_back({{"name", row.name},
                        {"mode", row.mode == app::CommandMode::kAsync ? "async" : "sync"},
                        {"arguments", std::move(arguments)},
                        {"answer", shape.answer_kind}});
  }
  Ordered events = Ordered::array();
  // Has to run before the catalog is read below; otherwise records that only events use would be
  // left out.
  for (const EventShape& shape : core_events(catalog)) {
    events.push_back({{"name", shape.name}, {"payload", shape.payload}});
  }
  Ordered records = Ordered::array();
  for (const auto& [name, record] : catalog.records()) {
    Ordered fields = Ordered::array();
    // Fields keep the order in which their record lists them.
    for (const WireField& f : record.fields) {
      fields.push_back({{"key", f.key},
                        {"kind", f.kind},
                        {"mayBeLeftOut", f.may_be_left_out},
                        {"leftOutWhenAbsent", f.left_out_when_absent}});
    }
    records.push_back({{"name", name}, {"fields", std::move(fields)}});
  }
  Ordered contract = {{"commands", std::move(commands)},
                      {"records", std::move(records)},
                      {"events", std::move(events)}};
  // Indents by two spaces and ends the text with a line break.
  return contract.dump(2) + "\n";
}

}  // namespace sorvi::platform
