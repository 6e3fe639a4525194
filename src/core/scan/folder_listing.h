#pragma once
// One folder's entries with their own types, as the walker and the change notifier need
// them. Internal to the scan; safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace sorvi::scan {

enum class EntryType { kFolder, kFile, kOther };  // kOther: links, devices, vanished

struct FolderEntry {
  std::string name;
  EntryType type;  // the entry's own type: a link is kOther whatever it points to
};

// The entries in the order the file system lists them, "." and ".." left out. The
// listing is read whole, so only one folder is open at a time however deep a walk
// goes. A folder that cannot be opened or read (or, without `follow_link`, is a link)
// gives what could be read, often nothing.
std::vector<FolderEntry> list_folder(const std::string& path, bool follow_link);

// "folder/name", without doubling a separator that ends the folder's text.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace sorvi::scan
