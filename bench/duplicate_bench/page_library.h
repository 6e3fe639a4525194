#pragma once
// The second picture set of duplicate_bench: a phone's screenshots that are mostly pages
// of text, and camera photos with the edits people make of them, laid out in folders as
// a library holds them.
//
// - Screenshots/: 30 notes pages, each with one line of its own; 20 chats whose bubbles
//   hold other messages; three wallpaper designs each in a dark and a teal colouring.
//   Each also saved again as a JPEG (Shared/) and at half size (Downloads/), later.
// - Camera/: 12 photos with their camera's EXIF, each with a saturated, a
//   black-and-white, a cropped and a re-saved edit made later (EXIF kept, as editors
//   keep it); four of them also copied byte for byte into Backup/; three bursts of four
//   shots a second apart, one shot of each also saturated and one black-and-white.
//
// Every file knows the picture it shows and whether it is that picture's original: a
// group joining files of other pictures is wrong (bursts apart, whose shots are other
// pictures of one moment), and a group keeping an edit while it holds the original is
// wrong.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvi::bench {

struct LibraryFile {
  std::string path;     // relative to the library's folder
  std::string picture;  // what it shows: its original's name
  bool original = true;
  std::string burst;                      // the burst its shot belongs to, or empty
  std::vector<std::string> convert_args;  // makes it with `convert ARGS FILE`, or
  std::string copy_of;                    // a byte copy of this file (relative path)
  std::vector<std::string> exif_args;     // exiftool arguments applied after making it
  long file_time = 0;                     // its modification time, Unix seconds
};

// The files, each after the files it is made from.
std::vector<LibraryFile> page_library(const std::filesystem::path& folder);

// Makes the files missing from `folder`, on every allowed core, and sets every file's
// time. Exits the program when a tool fails.
void make_library(const std::filesystem::path& folder, const std::vector<LibraryFile>& files);

}  // namespace sorvi::bench
