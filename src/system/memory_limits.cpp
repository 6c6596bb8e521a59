#include "system/memory_limits.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <string>

namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

uint64_t PhysicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : kUnlimited;
}

// A limit file of a control group: a number of bytes, or "max" for none.
uint64_t ReadLimit(const std::string& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text) || text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return kUnlimited;
  return std::stoull(text);
}

// The tightest memory limit of this process's control group and those above it, in
// cgroup v2 (memory.max) or v1 (memory.limit_in_bytes).
uint64_t ControlGroupLimit() {
  std::ifstream groups("/proc/self/cgroup");
  uint64_t limit = kUnlimited;
  for (std::string line; std::getline(groups, line);) {
    size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
    std::string root, file;
    if (controllers.empty()) {
      root = "/sys/fs/cgroup";
      file = "/memory.max";
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      root = "/sys/fs/cgroup/memory";
      file = "/memory.limit_in_bytes";
    } else {
      continue;
    }
    for (;;) {
      limit = std::min(limit, ReadLimit(root + path + file));
      if (path.empty() || path == "/") break;
      path.erase(path.rfind('/'));
    }
  }
  return limit;
}

// The address space each further thread reserves for its stack.
uint64_t StackBytes() {
  struct rlimit stack;
  return getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY ? stack.rlim_cur : 8 * kMiB;
}

// What `ulimit -v` leaves of the address space, beyond what the process already maps and
// the stacks of the threads it will start.
uint64_t AddressSpaceLeft(unsigned threads) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  const uint64_t used = pages * uint64_t(sysconf(_SC_PAGESIZE)) + uint64_t(threads) * StackBytes();
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

uint64_t AvailableMemory(unsigned threads) {
  return std::min({PhysicalMemory(), ControlGroupLimit(), AddressSpaceLeft(threads)});
}

uint64_t DefaultBudget(unsigned threads) { return AvailableMemory(threads) / 2; }

unsigned JobsForAddressSpace(unsigned jobs) {
  const uint64_t left = AddressSpaceLeft(0);
  if (left == kUnlimited) return jobs;
  // The pass starts two threads besides its workers.
  const uint64_t fit = left / 2 / StackBytes();
  return fit < uint64_t(jobs) + 2 ? unsigned(std::max<uint64_t>(fit, 3) - 2) : jobs;
}

void KeepFreedMemoryForReuse(uint64_t block_bytes, uint64_t keep_bytes) {
  constexpr uint64_t kLargestInt = uint64_t(std::numeric_limits<int>::max());
  mallopt(M_ARENA_MAX, 1);
  // 32 MiB is the largest threshold the allocator takes.
  mallopt(M_MMAP_THRESHOLD, int(std::min(block_bytes, 32 * kMiB)));
  mallopt(M_TRIM_THRESHOLD, int(std::min(keep_bytes, kLargestInt)));
}
