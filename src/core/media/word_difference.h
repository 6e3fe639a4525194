#pragma once
// Whether two grey grids of a look (look_signature.h), laid over each other, differ by a
// word: one small region, a word's width on one line of text, that differs far more
// than the rest of the picture does.
//
// Two versions of a page dense with text (a letter to someone else, a chat with one
// word changed) agree everywhere but where the word stands; over the whole page that
// word is lost in the mean, and a window of several lines still correlates, so every
// test of the whole or of its regions calls them copies. What a person reads there is
// the largest local difference. Copies differ everywhere alike instead: a re-saved page
// by its compression noise, a resized one by its resampling, a darker one through its
// tone map, so their largest local difference stays a few times their typical one.
//
// The strip at the top of the picture is left out: a phone's screenshot taken again
// differs there in its clock, signal and battery, and a person does not read those as
// another page.
//
// Plain values; safe from any thread.

#include "core/media/look_signature.h"

namespace sorvi::media {

// Rows of the detail grid at the top left out: a phone's status bar covers up to a
// sixteenth of its screenshot.
inline constexpr int kStatusBarRows = 3;
// A word's window: one row of the detail grid (a line of a page's text) and this many
// cells along it.
inline constexpr int kWordCells = 3;
// A word differs when its window's root mean square difference (8-bit units, after one
// linear tone map fitted to the whole) reaches kWordDifference and kWordContrast times
// that of the whole. Copies stay under 4 times, a word changed on a page 14 times and
// more.
inline constexpr double kWordDifference = 4.0;
inline constexpr double kWordContrast = 7.0;

using GreyGrid = decltype(LookView::grey);

struct WordDifference {
  double typical = 0;  // the root mean square difference of the whole (8-bit units)
  bool differs = false;
};

// The two grids laid over each other as they are.
WordDifference word_difference(const GreyGrid& a, const GreyGrid& b);

}  // namespace sorvi::media
