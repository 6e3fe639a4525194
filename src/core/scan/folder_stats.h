#pragma once
// Reads the metadata of many files one folder at a time: a file's name is looked up in
// its folder, opened once for the files that follow one another in it, instead of the
// system walking the whole path again for each file. A rescan reads the metadata of
// every file and of every thumbnail, most of them in a few folders.
//
// One thread at a time: each thread keeps its own. Internal to the scan.

#include <sys/stat.h>

#include <string>

namespace sorvi::scan {

class FolderStats {
 public:
  FolderStats() = default;
  FolderStats(const FolderStats&) = delete;
  FolderStats& operator=(const FolderStats&) = delete;
  ~FolderStats();

  // What stat(2) gives for `path` (the system's bytes; links followed): 0 with `info`
  // filled, or the error number.
  int stat(const std::string& path, struct stat& info);

 private:
  std::string folder_;
  int folder_fd_ = -1;  // folder_ opened for lookups only, or -1
};

}  // namespace sorvi::scan
