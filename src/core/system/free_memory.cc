#include "core/system/free_memory.h"

#include <malloc.h>

namespace sorvi::system {

void give_back_free_memory() {
  // Its answer (whether anything was given back) changes nothing for the caller.
  (void)malloc_trim(0);
}

}  // namespace sorvi::system
