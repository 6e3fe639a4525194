#pragma once
// Background work that gives way to the interactive kind: the threads that read,
// decode and hash whole folders of photos (a scan, the watcher taking in a card) run at
// a lower scheduling priority, so that on a busy machine the threads answering the page
// still get a core at once and a read takes milliseconds, not the time slices of eight
// decoders. On an idle machine it changes nothing.

namespace sorvi::system {

// The nice value background threads run at.
inline constexpr int kBackgroundNice = 10;

// Lowers the calling thread's priority to kBackgroundNice (Linux schedules threads one
// by one). A thread that cannot be lowered runs as it was: only the page's share of the
// processors is at stake.
void lower_this_threads_priority();

}  // namespace sorvi::system
