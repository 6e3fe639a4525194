#include "commands/search_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

Result<std::vector<MediaItem>> search_media_cmd(TaskContext&, const AppState&, std::string) {
  return not_implemented("search_media_cmd");
}

Result<std::vector<std::int64_t>> vector_search_cmd(TaskContext&, const AppState&, std::string,
                                                    std::optional<std::int64_t>) {
  return not_implemented("vector_search_cmd");
}

Result<std::vector<DuplicateGroup>> get_duplicate_groups(TaskContext&, AppHandle, const AppState&,
                                                         std::uint32_t) {
  return not_implemented("get_duplicate_groups");
}

}  // namespace sorvi::commands
