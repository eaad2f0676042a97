#include <malloc.h>

#include "standin/cli/cli.h"
#include "standin/core/standard_error.h"

int main(int argc, char **argv)
{
    standin::ownStandardError();
    // Frames are blocks of megabytes, allocated and freed for every frame on
    // every render thread: kept in the heap, they are not mapped and
    // unmapped each time (page faults, and unmapping stalls every core the
    // process runs on). 32 MB is the most glibc takes; a 1080p RGBA frame is
    // 8 MB.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return standin::runCommandLine(argc, argv);
}
