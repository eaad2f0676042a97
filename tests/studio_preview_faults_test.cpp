// The studio when its preview fails or must stop: an error frame and a
// dead worker are answered (with the reason) and leave the studio idle,
// and a signal ends the studio and its worker at once, even while the
// worker catches up to a far frame.
#include <gtest/gtest.h>

#include "cli_support.h"
#include "studio_process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Preview {
    int status = 0;
    uint64_t number = 0;
    int32_t frame = 0;
    std::string error, notice, body;
};

Preview preview(const StudioProcess &studio)
{
    auto got = studio.client().Get(studio.page() + "preview");
    Preview p;
    if (!got)
        return p;
    p.status = got->status;
    p.body = got->body;
    if (got->has_header("X-Number")) {
        p.number = std::stoull(got->get_header_value("X-Number"));
        p.frame = std::stoi(got->get_header_value("X-Frame"));
        p.error = nlohmann::json::parse(got->get_header_value("X-Error")).get<std::string>();
        p.notice = nlohmann::json::parse(got->get_header_value("X-Notice")).get<std::string>();
    }
    return p;
}

// The first preview after `after` that shows the frame, waited for up to 20 s.
Preview nextPreview(const StudioProcess &studio, uint64_t after, int32_t frame)
{
    Preview p;
    for (int i = 0; i < 1000; ++i) {
        p = preview(studio);
        if (p.number > after && p.frame == frame)
            return p;
        std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no preview of frame " << frame << " after " << after;
    return p;
}

bool showFrame(const StudioProcess &studio, int32_t frame)
{
    auto got = studio.client().Post(studio.page() + "frame",
                                    nlohmann::json{{"frame", frame}}.dump(), "application/json");
    return got && got->status == 200;
}

pid_t workerOf(const StudioProcess &studio)
{
    for (int i = 0; i < 500; ++i) {
        auto children = studio.children();
        if (children.size() == 1)
            return children.front();
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "no preview worker";
    return -1;
}

TEST(StudioPreviewFaults, AnErrorIsAnsweredWithItsReasonAndTheStudioStaysIdle)
{
    TempDir dir;
    HudRun frames = runHud(dir, {"render", "--quiet", "--size", "64x48", "--frames", "0-2", "--out",
                                 "f_%04d.png", "--module", HUD_MODULE_PATH});
    ASSERT_EQ(frames.status, 0) << frames.err;
    StudioProcess studio(dir / "design.hud", {"--in", (dir / "f_%04d.png").string(), "--frames", "0-5"});
    ASSERT_GT(studio.port(), 0);
    Preview first = nextPreview(studio, 0, 0);
    ASSERT_EQ(first.status, 200) << first.body;

    const struct {
        const char *what;
        std::function<void()> cause; // makes the next preview go wrong
        int32_t frame;
        const char *error;  // in the answer's reason; nullptr: a picture
        const char *notice; // beside the picture
    } rows[] = {
        {"a frame the input lacks", [] {}, 5, "f_0005.png: no such file", nullptr},
        {"back on a frame it has", [] {}, 1, nullptr, nullptr},
        {"the worker killed", [&] { kill(workerOf(studio), SIGKILL); }, 2, nullptr,
         "Started the preview worker again: the preview worker was stopped by signal 9"},
        {"and the next frame as before", [] {}, 0, nullptr, nullptr},
    };
    uint64_t seen = first.number;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        row.cause();
        ASSERT_TRUE(showFrame(studio, row.frame));
        Preview p = nextPreview(studio, seen, row.frame);
        seen = p.number;
        if (row.error) {
            EXPECT_EQ(p.status, 500);
            EXPECT_NE(p.error.find(row.error), std::string::npos) << p.error;
            EXPECT_NE(p.body.find(row.error), std::string::npos) << p.body;
        } else {
            EXPECT_EQ(p.status, 200) << p.body;
            EXPECT_EQ(p.error, "");
            EXPECT_EQ(p.body.size(), 64u * 48u * 4u);
        }
        EXPECT_EQ(p.notice.rfind(row.notice ? row.notice : "", 0), 0u) << p.notice;

        // Every request for it ends, however often it is asked for, and
        // nothing is left busy afterwards.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(preview(studio).status, p.status);
        const double before = StudioProcess::cpuSeconds(studio.pid());
        std::this_thread::sleep_for(1s);
        EXPECT_LT(StudioProcess::cpuSeconds(studio.pid()) - before, 0.2);
    }
    EXPECT_EQ(studio.stop(), 0);
}

TEST(StudioPreviewFaults, ASignalEndsTheStudioAndItsWorkerDuringAFarCatchUp)
{
    const struct {
        int signal;
        bool studioEnds; // by itself, with status 0
    } rows[] = {{SIGINT, true}, {SIGTERM, true}, {SIGKILL, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(strsignal(row.signal));
        TempDir dir;
        StudioProcess studio(dir / "design.hud", {"--frames", "0-2000000000"});
        ASSERT_GT(studio.port(), 0);
        ASSERT_EQ(nextPreview(studio, 0, 0).status, 200);
        const pid_t worker = workerOf(studio);
        ASSERT_TRUE(showFrame(studio, 2000000000));
        // Busy catching up: hours of it.
        const double idle = StudioProcess::cpuSeconds(worker);
        for (int i = 0; i < 200 && StudioProcess::cpuSeconds(worker) - idle < 0.2; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_GE(StudioProcess::cpuSeconds(worker) - idle, 0.2);

        const auto sent = std::chrono::steady_clock::now();
        kill(studio.pid(), row.signal);
        const int status = studio.exitWithin(kStudioPromise);
        EXPECT_EQ(status, row.studioEnds ? 0 : -1);
        while (!StudioProcess::gone(worker) && std::chrono::steady_clock::now() - sent < kStudioPromise)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(StudioProcess::gone(worker));
        EXPECT_EQ(dir.list(), std::vector<std::string>{}); // nothing written or left
    }
}

TEST(StudioPreviewFaults, AFarFrameLongInTheMakingGivesWayToANewerRequest)
{
    TempDir dir;
    StudioProcess studio(dir / "design.hud", {"--frames", "0-2000000000"});
    ASSERT_GT(studio.port(), 0);
    const uint64_t first = nextPreview(studio, 0, 0).number;
    ASSERT_TRUE(showFrame(studio, 2000000000));
    std::this_thread::sleep_for(2500ms); // past the time a render is given
    ASSERT_TRUE(showFrame(studio, 3));
    Preview p = nextPreview(studio, first, 3);
    EXPECT_EQ(p.status, 200) << p.body;
    EXPECT_EQ(p.notice, ""); // given up on purpose: nothing to report
    EXPECT_EQ(studio.stop(), 0);
}

} // namespace
