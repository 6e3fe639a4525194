/*
 * Each flag is a function-local static, created clear on first use and shared by all callers.
 */
#include "base/job_flags.h"

namespace sorvi {

JobFlag& scan_running_flag() {
  static JobFlag flag;
  return flag;
}

JobFlag& enrichment_running_flag() {
  static JobFlag flag;
  return flag;
}

JobFlag& ai_prefetch_running_flag() {
  static JobFlag flag;
  return flag;
}

}  // namespace sorvi
