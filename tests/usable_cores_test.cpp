// The default number of jobs follows the cores the process may run on, and
// more jobs than cores run without oneTBB's own warning, through hud run
// under taskset.
#include <gtest/gtest.h>

#include <sched.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "standin/pipeline/usable_cores.h"
#include "temp_dir.h"

namespace {

// The first n cores of this test's own mask, as taskset's list.
std::string firstCores(int n)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return "";
    std::string list;
    for (int cpu = 0, found = 0; cpu < CPU_SETSIZE && found < n; ++cpu)
        if (CPU_ISSET(cpu, &set)) {
            list += (found++ ? "," : "") + std::to_string(cpu);
        }
    return list;
}

} // namespace

TEST(UsableCores, DefaultJobsFollowTheAffinityMask)
{
    TempDir dir;
    for (int cores : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(cores) + " cores");
        if (static_cast<int>(standin::usableCores()) < cores) {
            std::printf("[  NOTE    ] fewer than %d cores here, not tried\n", cores);
            continue;
        }
        HudRun run = runHud(dir, {"render", "--help"}, "", {"taskset", "-c", firstCores(cores)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("(the cores this process may run on: " + std::to_string(cores) +
                               " here)"),
                  std::string::npos)
            << run.out;
    }
}

TEST(UsableCores, MoreJobsThanCoresRunQuietly)
{
    TempDir dir;
    for (const char *jobs : {"1", "4", "32"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        HudRun run = runHud(dir,
                            {"render", "--demo", "--quiet", "--jobs", jobs, "--size", "16x16",
                             "--frames", "0-9", "--out", "f_%d.png"},
                            "", {"taskset", "-c", firstCores(1)});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}
