#pragma once
// How the process's allocator keeps its memory. glibc's allocator raises its threshold
// for giving blocks their own mapping each time it frees a large block, so after a few
// large answers (a page of the grid, the duplicate groups as JSON, tens of megabytes) every
// later one comes from a thread's arena and stays there once freed; and each of the
// dozens of threads that ever allocated keeps an arena of its own. At a million items
// the program held twice what it used. Call once, first thing in main, before any
// thread starts.

namespace sorvi::app {

// Blocks of a mebibyte and more are mapped on their own and given back when freed, and
// the threads share a few arenas.
void keep_heap_small();

}  // namespace sorvi::app
