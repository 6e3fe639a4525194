#include "commands/search_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

CommandTask<std::vector<MediaItem>> search_media_cmd(AppState, std::string) {
  co_return not_implemented("search_media_cmd");
}

CommandTask<std::vector<std::int64_t>> vector_search_cmd(AppState, std::string,
                                                         std::optional<std::int64_t>) {
  co_return not_implemented("vector_search_cmd");
}

CommandTask<std::vector<DuplicateGroup>> get_duplicate_groups(AppHandle, AppState, std::uint32_t) {
  co_return not_implemented("get_duplicate_groups");
}

}  // namespace sorvi::commands
