// The render on several threads: the same bytes for every --jobs, frames
// committed in order, and the lanes' module copies.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"
#include "standin/core/standin.h"
#include "standin/demo/demo_design.h"
#include "standin/pipeline/module_copies.h"
#include "standin/pipeline/parallel_render.h"
#include "tests/frame_bytes.h"

using standin::Frame;

namespace {

// Every file of a folder with its bytes, by name.
std::vector<std::pair<std::string, std::string>> files(const TempDir &dir, const std::string &sub)
{
    std::vector<std::pair<std::string, std::string>> all;
    for (const std::string &name : dir.list(sub))
        all.emplace_back(name, TempDir::read(dir / sub / name));
    return all;
}

// Frames of their own colour each, so that a frame taken for another shows.
std::string numberedRawFrames(int32_t w, int32_t h, int count)
{
    std::vector<Frame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(testsupport::solid(
            w, h, {static_cast<uint8_t>(7 * i), static_cast<uint8_t>(255 - i), 40, 200}));
    return testsupport::rawFrames(frames);
}

} // namespace

// The demo's blinkers (rates 3, 7, 15 and 30) run on from frame to frame,
// so a lane out of step with the others shows in the bytes.
TEST(ParallelRender, EveryJobCountGivesTheSameBytes)
{
    // One command line for each row, run once for every job count. A row that leaves out its last
    // member gets images = false and is compared through standard output. With images set, the
    // same render first makes the input files.
    struct Row {
        const char *name;
        std::vector<std::string> args;
        std::string input;  // standard input
        bool images = false; // the output is the folder out/, else standard output
    } rows[] = {
        {"demo, raw out", {"--demo", "--size", "96x72", "--frames", "0-40", "--out", "-"}, ""},
        {"from a sequence start",
         {"--demo", "--size", "96x72", "--frames", "17-45", "--sequence-start", "3", "--out", "-"},
         ""},
        {"raw in and out",
         {"--demo", "--in", "-", "--size", "48x36", "--frames", "0-32", "--out", "-"},
         numberedRawFrames(48, 36, 33),
         false},
        {"image sequence in and out",
         {"--demo", "--in", "in/f_%04d.png", "--frames", "2-26", "--out", "out/g_%04d.png"},
         "",
         true},
    };
    // The run with --jobs 1 comes first and fills the reference; the runs with 2, 3 and 8 are then
    // held against it. Both references start empty for each row, so rows are never compared with
    // each other.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string reference;
        std::vector<std::pair<std::string, std::string>> referenceFiles;
        for (const char *jobs : {"1", "2", "3", "8"}) {
            SCOPED_TRACE(std::string("--jobs ") + jobs);
            // A fresh folder for each job count, so that a run which writes too few files can't
            // pass on those left by the run before.
            TempDir dir;
            if (row.images) {
                std::vector<std::string> make = {"render", "--demo", "--quiet", "--size", "80x60",
                                                 "--frames", "2-26", "--out", "in/f_%04d.png"};
                ASSERT_EQ(runHud(dir, make).status, 0);
            }
            std::vector<std::string> args = {"render", "--quiet", "--jobs", jobs};
            args.insert(args.end(), row.args.begin(), row.args.end());
            const HudRun run = runHud(dir, args, row.input);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            if (row.images) {
                auto written = files(dir, "out");
                if (referenceFiles.empty()) {
                    // Frames 2 to 26 inclusive are 26 - 2 + 1 = 25 files. An empty reference means
                    // this is the first job count, so the count and the variety are checked once
                    // and the later runs inherit them by equality.
                    ASSERT_EQ(written.size(), 25u);
                    std::set<std::string> distinct;
                    for (const auto &[name, bytes] : written)
                        distinct.insert(bytes);
                    EXPECT_GT(distinct.size(), 2u) << "the frames change, or nothing is tested";
                    referenceFiles = written;
                } else {
                    EXPECT_TRUE(written == referenceFiles);
                }
            } else if (reference.empty()) {
                ASSERT_FALSE(run.out.empty());
                reference = run.out;
            } else {
                // The sizes are compared on their own because a failure then prints two numbers,
                // while the comparison of the bytes only says false and doesn't dump whole frames.
                EXPECT_EQ(run.out.size(), reference.size());
                EXPECT_TRUE(run.out == reference);
            }
        }
    }
}

namespace {

// Records what the pipeline hands over, and from how many threads.
class RecordingSink : public standin::StagedFrameSink {
public:
    struct Kept : Prepared {
        Frame frame;
    };
    std::unique_ptr<Prepared> prepare(int32_t, const Frame &frame,
                                      standin::SourceSamples *) override
    {
        {
            // Several threads may be in prepare at once, so the set needs the lock. It is released
            // before the sleep below; held through it, the threads would wait for one another.
            std::lock_guard lock(mutex_);
            threads.insert(std::this_thread::get_id());
        }
        // Long enough for other threads to take the next frames meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        auto kept = std::make_unique<Kept>();
        // A copy, so that what commit receives later doesn't depend on how long the caller's frame
        // lives.
        kept->frame = frame;
        return kept;
    }
    // No lock here: the two vectors rely on commits coming one at a time. Numbers are kept in
    // order of arrival, unsorted, since that order is what the test checks. The cast holds because
    // prepare hands out nothing but Kept.
    void commit(int32_t number, std::unique_ptr<Prepared> prepared) override
    {
        numbers.push_back(number);
        frames.push_back(std::move(static_cast<Kept &>(*prepared).frame));
    }
    std::vector<int32_t> numbers;
    std::vector<Frame> frames;
    std::set<std::thread::id> threads;

private:
    std::mutex mutex_;
};

class ListSink : public standin::FrameSink {
public:
    void write(int32_t, const Frame &frame) override { frames.push_back(frame); }
    std::vector<Frame> frames;
};

// The lanes and the single host both start from these options, so a difference between their
// frames can't come from how the module was loaded.
standin::HostOptions quietHost()
{
    standin::HostOptions options;
    options.modulePath = HUD_MODULE_PATH;
    options.echoMessages = false;
    return options;
}

} // namespace

// Renders frames 10 to 49 twice, through the lanes and then through one stack on this thread, and
// compares them frame by frame. The single stack is the reference, so both must get the same
// blocks, source and plan.
TEST(ParallelRender, LanesCommitInFrameOrderWhatOneStackRenders)
{
    const std::vector<std::optional<std::string>> blocks = {standin::demo::designBlock(),
                                                            standin::demo::designBlock()};
    const standin::RenderPlan plan{10, 49, false, 30.0};
    standin::BlackSource source(64, 48);
    RecordingSink parallel;
    {
        // The lanes live only in this block, so they are gone before the reference host below is
        // made. The sink outlives them and keeps the frames.
        standin::RenderLanes lanes(quietHost(), standin::Scene{}, blocks,
                                   standin::lanesForJobs(4));
        EXPECT_EQ(lanes.size(), 8u);
        // The result is the number of frames: 49 - 10 + 1 = 40.
        EXPECT_EQ(standin::renderInParallel(lanes, source, parallel, plan, 4, 4), 40);
    }
    // Only more than one thread is asked for, as how many of them get a frame depends on
    // scheduling.
    EXPECT_GT(parallel.threads.size(), 1u) << "frames were prepared on several threads";
    std::vector<int32_t> inOrder;
    for (int32_t n = plan.first; n <= plan.last; ++n)
        inOrder.push_back(n);
    EXPECT_EQ(parallel.numbers, inOrder);

    standin::Host host(quietHost());
    std::vector<standin::FilterInstance> stack = standin::loadInstanceStack(host, blocks);
    // The plan starts at frame 10 but the sequence at 4, so the single stack is brought up to the
    // first frame before it renders; animation that carries over between frames would otherwise
    // start out of step.
    standin::catchUpFrames(stack, 4, plan.first, plan.fps);
    ListSink alone;
    standin::renderFrames(stack, source, alone, plan);
    // A fatal check, since the loop below indexes both vectors by the length of one.
    ASSERT_EQ(alone.frames.size(), parallel.frames.size());
    for (size_t i = 0; i < alone.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(plan.first + static_cast<int32_t>(i)));
        EXPECT_TRUE(parallel.frames[i] == alone.frames[i]);
    }
}

TEST(ParallelRender, ModuleCopiesAreModulesOfTheirOwnWithoutAName)
{
    std::vector<std::string> paths;
    {
        standin::ModuleCopies copies(HUD_MODULE_PATH, 3);
        paths = copies.paths();
        ASSERT_EQ(paths.size(), 3u);
        // Loading a file that is already loaded gives back the same handle, and the set would
        // merge the two. Distinct handles therefore show distinct modules.
        std::set<void *> loaded{dlopen(HUD_MODULE_PATH, RTLD_NOW | RTLD_LOCAL)};
        for (const std::string &path : paths) {
            SCOPED_TRACE(path);
            // Named by an open descriptor only: nothing in any folder.
            EXPECT_EQ(path.rfind("/proc/self/fd/", 0), 0u);
            EXPECT_EQ(TempDir::read(path), TempDir::read(HUD_MODULE_PATH));
            loaded.insert(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
        }
        // A failed dlopen gives null. Taken out here, it is neither counted as a module nor passed
        // to dlclose. What remains must be the original and three copies, 4 in all.
        loaded.erase(nullptr);
        EXPECT_EQ(loaded.size(), 4u) << "the file and each copy load as modules of their own";
        for (void *module : loaded)
            dlclose(module);
    }
    // The copies went out of scope with the block above, and their paths must no longer lead to
    // anything.
    for (const std::string &path : paths)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_THROW(standin::ModuleCopies("no-such-dir/kelvra_hud.so", 2), standin::HostError);
}
