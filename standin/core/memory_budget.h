// Whether the machine has the memory for what is about to be allocated, so
// that a huge frame or file ends in a message saying how much it needs
// rather than in std::bad_alloc or the system's out-of-memory killer.
#ifndef STANDIN_CORE_MEMORY_BUDGET_H
#define STANDIN_CORE_MEMORY_BUDGET_H

#include <cstdint>
#include <string>

namespace standin {

// Bytes the machine can still give this process: the memory available
// without swapping, or 0 when the system does not say.
uint64_t availableMemory();

// "1.5 GiB", "12 MiB", "800 bytes".
std::string memoryText(uint64_t bytes);

// HostError "WHAT needs N, more than the M this machine has free" when
// bytes are more than is available.
void checkMemory(uint64_t bytes, const std::string &what);

} // namespace standin

#endif
