#include "core/system/background_thread.h"

#include <sys/resource.h>
#include <unistd.h>

namespace sorvi::system {

void lower_this_threads_priority() {
  // Ignored on failure, as the header says; raising nice needs no privilege.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNice);
}

}  // namespace sorvi::system
