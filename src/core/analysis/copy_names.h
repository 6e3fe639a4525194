#pragma once
// Whether a file's path says the file is a copy or an edit of another: a folder or file
// name with a word that marks one ("copy", "copies", "Kopie", "backup", "backups";
// "edit", "edited", "edits", "bearbeitet", "export", "exports", "exported"; any letter
// case, as a word of its own: "IMG_1 copy.jpg", "Copy of IMG_1.jpg",
// "Backup/Old laptop 2016/...", "IMG_1-edited.jpg", "Exports/IMG_1.jpg"), a file name
// that ends in a number of one to three digits in brackets before its extension
// ("IMG_1 (1).jpg", as a second download or a copy pasted beside the original is
// named), or a phone's name for an edited photo, "IMG_E" and digits ("IMG_E1234.JPG"
// beside the camera's "IMG_1234.JPG"). Words are runs of letters, so "copyright",
// "Kopierer" and "editor" mark nothing, and a year in brackets is no number of a copy.
// Pure; safe from any thread.

#include <string_view>

namespace sorvi::analysis {

bool path_marks_copy(std::string_view path);

}  // namespace sorvi::analysis
