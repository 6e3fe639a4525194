/*
 * Writes the progress of a run of file steps as lines of JSON and folds such lines back into one
 * state per step. On the writing side, start() makes the head line durable before it hands out a
 * journal; the notes after it are appended through the shared writer and become durable at a sync,
 * until finish() gives the writer up. On the reading side, read_journal() goes through the lines
 * in file order, so later lines add to or replace what earlier ones said. A step has to be
 * announced before it is noted as copied, placed or done, because notes on an unknown number are
 * skipped.
 */
#include "core/organise/operation_journal.h"

namespace sorvi::organise {

namespace {

// The indent of -1 keeps the object on one line, and JSON escapes a newline inside a path, so a
// raw '\n' can only end a record. read_journal() relies on this when it splits the text.
std::string line_text(const Json& line) {
  // Paths are valid UTF-8 here; anything else is written with U+FFFD, never refused.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string_view kind_text(FileStep::Kind kind) {
  switch (kind) {
    case FileStep::Kind::kRename:
      return "rename";
    case FileStep::Kind::kCopy:
      return "copy";
    case FileStep::Kind::kWrite:
      return "write";
    case FileStep::Kind::kRemove:
      return "remove";
  }
  return "copy";
}

// Compares against kind_text() so that each spelling stands in one place. A new kind must be added
// to this list as well as to the switch, or its announcements are dropped on reading.
std::optional<FileStep::Kind> kind_from(const Json& text) {
  if (!text.is_string()) return std::nullopt;
  for (FileStep::Kind kind : {FileStep::Kind::kRename, FileStep::Kind::kCopy,
                              FileStep::Kind::kWrite, FileStep::Kind::kRemove}) {
    if (text.get<std::string>() == kind_text(kind)) return kind;
  }
  return std::nullopt;
}

Json identity_json(const Entry& entry) { return Json::array({entry.device, entry.inode}); }

// Takes exactly two unsigned numbers: [5,77] gives device 5 and inode 77, while [5] or [5,-1]
// gives none. The entry's other fields keep their defaults, so the result identifies a file but
// does not describe it.
std::optional<Entry> identity_from(const Json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number_unsigned() ||
      !value[1].is_number_unsigned()) {
    return std::nullopt;
  }
  Entry entry;
  entry.device = value[0].get<std::uint64_t>();
  entry.inode = value[1].get<std::uint64_t>();
  return entry;
}

// A missing key and a value that is not a string both come back as empty, so callers cannot tell
// the two apart.
std::string text_of(const Json& line, std::string_view key) {
  const auto found = line.find(key);
  return found != line.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A step as an earlier version announced it: the manifest record and a temporary name.
std::optional<JournaledStep> legacy_step(const Json& line) {
  Result<AppliedOp> op = read_json<AppliedOp>(line["step"]);
  if (!op) return std::nullopt;
  JournaledStep step;
  step.legacy = true;
  const bool moved = op->action == "move" || op->action == "archive";
  step.step.kind = moved ? FileStep::Kind::kRename : FileStep::Kind::kCopy;
  step.step.from = op->from_path;
  step.step.to = op->to_path;
  step.step.temporary = text_of(line, "temporary");
  // Moved from last, since the kind and both paths are read out of it above.
  step.step.op = std::move(*op);
  return step;
}

std::optional<FileStep> announced_step(const Json& line) {
  // The caller has checked that "kind" is there: operator[] on a const Json must not be given a
  // missing key.
  const std::optional<FileStep::Kind> kind = kind_from(line["kind"]);
  if (!kind) return std::nullopt;
  FileStep step;
  step.kind = *kind;
  step.from = text_of(line, "from");
  step.to = text_of(line, "to");
  step.temporary = text_of(line, "temporary");
  // A malformed identity costs only the source, whereas an unreadable "op" below drops the whole
  // announcement.
  if (line.contains("source")) step.source = identity_from(line["source"]);
  if (line.contains("op")) {
    Result<AppliedOp> op = read_json<AppliedOp>(line["op"]);
    if (!op) return std::nullopt;
    step.op = std::move(*op);
  }
  if (line.contains("entry") && line["entry"].is_number_unsigned()) {
    step.entry = line["entry"].get<std::size_t>();
  }
  return step;
}

}  // namespace

std::optional<JournalContents> read_journal(std::string_view text) {
  std::optional<JournalContents> contents;
  std::optional<std::size_t> last_unnumbered;  // the latest step of a legacy journal
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Even text that parses is dropped without its newline, since the append may have stopped
    // inside it.
    if (end == std::string_view::npos) break;  // a torn last line: never completed
    const Json line =
        Json::parse(text.substr(start, end - start), nullptr, /*allow_exceptions=*/false);
    start = end + 1;
    // Text that does not parse becomes a discarded value, which is no object, so a damaged line is
    // skipped and reading goes on.
    if (!line.is_object()) continue;
    if (!contents) {
      // The first readable object decides: without either key the text is not taken for a journal.
      if (!line.contains("run") && !line.contains("undo")) return std::nullopt;
      contents.emplace();
      contents->head = line;
      // In the head "reversed" is an array carrying several entries; in a later line it is a
      // single number, handled further down.
      if (line.contains("reversed") && line["reversed"].is_array()) {
        for (const Json& entry : line["reversed"]) {
          if (entry.is_number_unsigned()) contents->reversed.push_back(entry.get<std::size_t>());
        }
      }
      continue;
    }
    if (line.contains("walked") && line["walked"].is_array()) {
      std::vector<std::string> back;
      for (const Json& path : line["walked"]) {
        if (path.is_string()) back.push_back(path.get<std::string>());
      }
      contents->walked = std::move(back);
      continue;
    }
    if (line.contains("reversed") && line["reversed"].is_number_unsigned()) {
      contents->reversed.push_back(line["reversed"].get<std::size_t>());
      continue;
    }
    if (!line.contains("n")) {
      // An earlier version's lines: a step, then how it ended.
      if (line.contains("step")) {
        if (std::optional<JournaledStep> step = legacy_step(line)) {
          // Legacy steps carry no number, so the count of steps so far serves as one: the first
          // gets 0, the second 1.
          last_unnumbered = contents->steps.size();
          contents->steps[*last_unnumbered] = std::move(*step);
        }
      } else if (last_unnumbered && line.contains("done") && line["done"].is_boolean()) {
        contents->steps[*last_unnumbered].done = line["done"].get<bool>();
      }
      continue;
    }
    if (!line["n"].is_number_unsigned()) continue;
    const std::size_t n = line["n"].get<std::size_t>();
    if (line.contains("kind")) {
      if (std::optional<FileStep> step = announced_step(line)) {
        // A second announcement (a new target) keeps what was noted of the step so far.
        contents->steps[n].step = std::move(*step);
      }
      continue;
    }
    const auto known = contents->steps.find(n);
    if (known == contents->steps.end()) continue;
    JournaledStep& step = known->second;
    if (line.contains("copied")) {
      step.copied = identity_from(line["copied"]);
    } else if (line.contains("placed")) {
      step.placed = true;
    } else if (line.contains("done") && line["done"].is_boolean()) {
      step.done = line["done"].get<bool>();
      // The key is written only when true, so its absence reads as false.
      step.step.source_left = line.value("source_left", false);
    }
  }
  return contents;
}

OperationJournal::OperationJournal(FileSystem& fs, Path path, std::unique_ptr<JournalWriter> writer)
    : fs_(&fs), path_(std::move(path)), writer_(std::move(writer)) {}

Result<OperationJournal> OperationJournal::start(FileSystem& fs, const Path& folder,
                                                 std::string_view name, const Json& head) {
  Result<std::unique_ptr<JournalWriter>> writer = fs.start_journal(folder, name);
  if (!writer) return fail(std::move(writer.error()));
  OperationJournal journal(fs, folder / std::string(name), std::move(*writer));
  Status written = journal.writer_->append_line(line_text(head));
  if (written) written = journal.writer_->sync();
  if (!written) {
    // Removes the file just created, so that a failed start leaves no journal behind if the
    // removal succeeds.
    journal.finish(/*keep=*/false);
    return fail(std::move(written.error()));
  }
  return journal;
}

Status OperationJournal::announce(std::size_t n, const FileStep& step) {
  Json line = {{"n", n},
               {"kind", std::string(kind_text(step.kind))},
               {"from", step.from.native()},
               {"to", step.to.native()},
               {"temporary", step.temporary.native()}};
  if (step.source) line["source"] = identity_json(*step.source);
  // announced_step() reads this object back with read_json<AppliedOp>, so the key names here must
  // match what that codec expects.
  if (step.op)
    line["op"] = {{"fromPath", step.op->from_path},
                  {"toPath", step.op->to_path},
                  {"action", step.op->action}};
  if (step.entry) line["entry"] = *step.entry;
  return writer_->append_line(line_text(line));
}

Status OperationJournal::note_copied(std::size_t n, const Entry& temporary) {
  return writer_->append_line(line_text(Json{{"n", n}, {"copied", identity_json(temporary)}}));
}

Status OperationJournal::note_placed(std::size_t n) {
  return writer_->append_line(line_text(Json{{"n", n}, {"placed", true}}));
}

Status OperationJournal::note_done(std::size_t n, bool done, bool source_left) {
  Json line = {{"n", n}, {"done", done}};
  if (source_left) line["source_left"] = true;
  return writer_->append_line(line_text(line));
}

Status OperationJournal::note_reversed(std::size_t entry) {
  return writer_->append_line(line_text(Json{{"reversed", entry}}));
}

Status OperationJournal::note_walked(const std::vector<std::string>& back_in_place) {
  if (Status written = writer_->append_line(line_text(Json{{"walked", back_in_place}})); !written) {
    return written;
  }
  // Unlike the other notes, this one syncs by itself, so success means that the line and all those
  // appended before it are durable.
  return writer_->sync();
}

Status OperationJournal::sync() { return writer_->sync(); }

void OperationJournal::finish(bool keep) {
  // Makes a second call do nothing; the same holds for a journal that was moved from, whose writer
  // is null.
  if (!writer_) return;
  // A journal kept for a later run says all it knows; should the sync fail, that run
  // finds out from the files what the lines would have said.
  if (keep) (void)writer_->sync();
  // Left behind, the journal is finished again by the next run that finds it.
  if (!keep) (void)fs_->remove_file(path_);
  // Released last, so that the lock is held until the file is synced or removed and no other run
  // can take up the journal in between.
  writer_.reset();
}

}  // namespace sorvi::organise
