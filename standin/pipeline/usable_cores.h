// How many cores this process may run on: its CPU affinity mask, as
// taskset, cgroup cpusets and container limits set it, rather than every
// core of the machine.
#ifndef STANDIN_PIPELINE_USABLE_CORES_H
#define STANDIN_PIPELINE_USABLE_CORES_H

#include <cstddef>

namespace standin {

// At least 1.
std::size_t usableCores();

} // namespace standin

#endif
