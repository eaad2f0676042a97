#include "standin/pipeline/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace standin {

std::size_t usableCores()
{
    // The mask may be wider than cpu_set_t's 1024 bits on a large machine:
    // grow it until the kernel's fits.
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t *set = CPU_ALLOC(static_cast<size_t>(cpus));
        if (!set)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(static_cast<size_t>(cpus));
        const bool got = ::sched_getaffinity(0, bytes, set) == 0;
        const int count = got ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (got)
            return static_cast<std::size_t>(std::max(count, 1));
        if (errno != EINVAL)
            break;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace standin
