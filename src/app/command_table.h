#pragma once
// CommandTable: the commands served by the core, found by exact name (the same bytes:
// no case folding, no trimming).
//
// Built once, then read only; const methods may be called from any thread.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_row.h"

namespace sorvi::app {

class CommandTable {
 public:
  // Adds a row; a second row of the same name is a bug and panics.
  void add(CommandRow row);

  // The row of that name, or null. The pointer lives as long as the table.
  const CommandRow* find(std::string_view name) const;

  // Every row, in the order added.
  const std::vector<CommandRow>& rows() const { return rows_; }

 private:
  std::vector<CommandRow> rows_;
  std::map<std::string, std::size_t, std::less<>> index_;
};

// Every command of the front end, grouped by area. Each row binds a handler declared in
// commands/<area>_commands.h with its full signature; the handler's own work fills its
// body there, and its row changes only when that signature does.
CommandTable standard_command_table();

}  // namespace sorvi::app
