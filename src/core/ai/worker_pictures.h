#pragma once
// The pictures the worker scripts are given. Their Pillow opens JPEG, PNG, GIF, WebP,
// TIFF and BMP files; a HEIF photo (what phones save) it cannot, though libvips here
// decodes it. Such a photo reaches the workers as an upright JPEG the core made from
// it: the face worker needs the whole picture at its full size, since faces are
// measured in the photo's own pixels, while a scene label needs no more than the
// thumbnail.
//
// Every function here is safe from any thread.

#include <filesystem>

#include "base/app_error.h"

namespace sorvi::ai {

// Whether the worker scripts open the picture file themselves (by its extension,
// as the scan tells photos by theirs).
bool workers_open_picture(const std::filesystem::path& picture);

// Writes an upright JPEG of the whole of `photo`, at its full size, under
// <thumbs>/face_stand_ins, for the face worker to look at instead; replaces one left
// there before, so a photo changed since never shows its old picture. Fails with the
// decoder's or the file's error.
Result<std::filesystem::path> write_face_stand_in(const std::filesystem::path& photo,
                                                  const std::filesystem::path& thumbs);

// Removes `picture` when it is a stand-in write_face_stand_in made; anything else (a
// photo itself, a video's frame) is left alone.
void drop_face_stand_in(const std::filesystem::path& picture, const std::filesystem::path& thumbs);

}  // namespace sorvi::ai
