#include "core/organise/operation_journal.h"

#include <nlohmann/json.hpp>

#include "base/json_codec.h"

namespace sorvi::organise {

namespace {

std::string_view kind_text(OperationKind kind) {
  return kind == OperationKind::kArchive ? "archive" : "apply";
}

std::string line_text(const nlohmann::json& line) {
  // Paths are valid UTF-8 here; anything else is written with U+FFFD, never refused.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void remove_temporaries(FileSystem& fs, const std::vector<Path>& temporaries) {
  for (const Path& temporary : temporaries) {
    Result<std::optional<Entry>> standing = fs.look(temporary);
    if (standing && *standing && (*standing)->is_file()) (void)fs.remove_file(temporary);
  }
}

}  // namespace

OperationJournal::OperationJournal(FileSystem& fs, Path path, std::unique_ptr<JournalWriter> writer)
    : fs_(&fs), path_(std::move(path)), writer_(std::move(writer)) {}

Result<OperationJournal> OperationJournal::start(FileSystem& fs, const Path& folder,
                                                 std::string_view run_id, OperationKind kind) {
  const std::string name = std::string(run_id) + std::string(kJournalSuffix);
  Result<std::unique_ptr<JournalWriter>> writer = fs.start_journal(folder, name);
  if (!writer) return fail(std::move(writer.error()));
  OperationJournal journal(fs, folder / name, std::move(*writer));
  const nlohmann::json first = {{"run", run_id}, {"kind", kind_text(kind)}};
  if (Status written = journal.writer_->append_line(line_text(first)); !written) {
    journal.finish();
    return fail(std::move(written.error()));
  }
  return journal;
}

Status OperationJournal::begin_step(const AppliedOp& step, const Path& temporary) {
  temporaries_.push_back(temporary);
  const nlohmann::json line = {
      {"step", {{"fromPath", step.from_path}, {"toPath", step.to_path}, {"action", step.action}}},
      {"temporary", temporary.native()}};
  return writer_->append_line(line_text(line));
}

Status OperationJournal::end_step(bool done) {
  return writer_->append_line(line_text(nlohmann::json{{"done", done}}));
}

void OperationJournal::finish() {
  if (!writer_) return;
  remove_temporaries(*fs_, temporaries_);
  (void)fs_->remove_file(path_);  // left behind, it is finished again by recovery
  writer_.reset();
}

std::optional<AbandonedRun> read_journal(std::string_view text) {
  AbandonedRun run;
  bool started = false;
  std::optional<AppliedOp> open_step;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;  // a torn last line: never completed
    const nlohmann::json line =
        nlohmann::json::parse(text.substr(start, end - start), nullptr, /*allow_exceptions=*/false);
    start = end + 1;
    if (!line.is_object()) continue;
    if (!started) {
      if (!line.contains("run") || !line["run"].is_string()) return std::nullopt;
      run.run_id = line["run"].get<std::string>();
      run.kind = line.value("kind", "") == "archive" ? OperationKind::kArchive : OperationKind::kApply;
      started = true;
    } else if (line.contains("step")) {
      if (open_step) run.operations.push_back(*open_step);  // no end line: counts as done
      Result<AppliedOp> step = read_json<AppliedOp>(line["step"]);
      open_step = step ? std::optional<AppliedOp>(*step) : std::nullopt;
      if (line.contains("temporary") && line["temporary"].is_string()) {
        run.temporaries.emplace_back(line["temporary"].get<std::string>());
      }
    } else if (line.contains("done") && line["done"].is_boolean()) {
      if (open_step && line["done"].get<bool>()) run.operations.push_back(*open_step);
      open_step.reset();
    }
  }
  if (!started) return std::nullopt;
  if (open_step) run.operations.push_back(*open_step);
  return run;
}

void discard_journal(FileSystem& fs, const AbandonedRun& run, const Path& journal_path) {
  remove_temporaries(fs, run.temporaries);
  (void)fs.remove_file(journal_path);  // left behind, it is finished again next time
}

}  // namespace sorvi::organise
