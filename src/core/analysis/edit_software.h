#pragma once
// Whether the software a picture's EXIF names (the Software tag) is a program that edits
// pictures: a photo editor, a raw developer, a filter app. Cameras and phones write their
// firmware there ("Firmware Version 1.0.3", "17.1.2", "HDR+ 1.0.520"), which marks
// nothing; an editor that saves a picture writes its own name, so the file is an edit
// of what the camera wrote, whatever capture time and camera it kept. Matched without
// regard to ASCII case, anywhere in the text. Pure; safe from any thread.

#include <string_view>

namespace sorvi::analysis {

bool software_marks_edit(std::string_view software);

}  // namespace sorvi::analysis
