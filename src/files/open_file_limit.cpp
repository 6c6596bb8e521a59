/*
 * Raises the process's soft descriptor limit when it falls short of both counts together, then
 * answers from the limit in force.
 */
#include "files/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>

size_t FilesThatMayStayOpen(size_t wanted, size_t reserve) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t needed = rlim_t(wanted) + rlim_t(reserve);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed && limit.rlim_cur < limit.rlim_max) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(limit.rlim_max, needed);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return wanted;
  // Compared first because the subtraction is unsigned: limit 256 with reserve 300 gives 0.
  return limit.rlim_cur > rlim_t(reserve) ? size_t(std::min(limit.rlim_cur - rlim_t(reserve), rlim_t(wanted))) : 0;
}
