/*
 * Asks the system how much memory is left and turns a request above that into a HostError.
 * checkMemory takes a fresh figure from availableMemory on each call and words both numbers with
 * memoryText. Nothing is reserved, so the answer is a snapshot that other allocations can
 * overtake.
 */
#include "standin/core/memory_budget.h"

#include <cstdio>
#include <fstream>

#include "standin/core/host_error.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace standin {

uint64_t availableMemory()
{
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    // The call fails unless the structure's size is filled in beforehand.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    // A 32-bit process is bounded by its own address space too.
    return status.ullAvailPhys < status.ullAvailVirtual ? status.ullAvailPhys
                                                        : status.ullAvailVirtual;
#else
    uint64_t available = 0;
    std::ifstream info("/proc/meminfo");
    std::string line;
    while (std::getline(info, line)) {
        unsigned long long kib = 0;
        if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kib) == 1)
            available = static_cast<uint64_t>(kib) * 1024;
    }
    // In a container the control group's limit comes first.
    unsigned long long limit = 0, used = 0;
    std::ifstream max("/sys/fs/cgroup/memory.max"), current("/sys/fs/cgroup/memory.current");
    // Without a limit memory.max holds a word instead of a number; the read then fails and the
    // figure from meminfo stands.
    if (max >> limit && current >> used) {
        // A group at or over its limit counts as 1 byte left, because 0 would mean unknown and let
        // checkMemory pass everything.
        const uint64_t left = limit > used ? limit - used : 1;
        if (available == 0 || left < available)
            available = left;
    }
    return available;
#endif
}

std::string memoryText(uint64_t bytes)
{
    const char *units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // 1536 bytes give 1.5 and print as "1.5 KiB"; from 10 on the decimal is dropped.
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}

void checkMemory(uint64_t bytes, const std::string &what)
{
    const uint64_t free = availableMemory();
    if (free != 0 && bytes > free)
        throw HostError(what + " needs " + memoryText(bytes) + " of memory, more than the " +
                        memoryText(free) + " this machine has free");
}

} // namespace standin
