// The process operation on a 1920 x 1080 frame through the loaded module,
// beside the floor the interface imposes: the calls the render pass makes
// (three row fetches per row, then the alpha row and setRgb and setAlpha per
// pixel) made by a loop with no module, once through the host's frame
// binding and once through callbacks that do nothing but store the bytes
// (the true floor). Each process row prints per_true_floor, its time over
// the true floor's, measured in the same run.
//
//   build/release/bench/hud_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "shell/hud_settings.h"
#include "standin/core/standin.h"
#include "tests/test_support.h"

using standin::FilterInstance;
using standin::Frame;
using standin::FrameBinding;
using standin::Host;
using testsupport::quietHost;
using testsupport::settingsOf;

namespace {

// Every plane, canvas and index in this file is sized from these two: 1920 * 1080 gives 2,073,600
// bytes a plane.
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

void enableStaticItems(HudSettings &s)
{
    // Base size 2 is the 640 x 480 grid, so the coordinates below are scaled by 3 across and 2.25
    // down to reach the frame.
    s.baseSize = 2;
    for (int i = 0; i < HUD_ITEMS; ++i) {
        int32_t k = 40 * i;
        s.tboxOn[i] = 1;
        s.tbox[i] = {20 + k, 300, 120, 160, 60};
        s.circleOn[i] = 1;
        s.circle[i] = {320, 240, 40 + k, 0};
        s.boxOn[i] = 1;
        s.box[i] = {10 + k, 10 + k, 100, 200};
        s.lineOn[i] = 1;
        s.line[i] = {0, k, 639, 479 - k};
        s.crossOn[i] = 1;
        s.cross[i] = {500, 60 + k, 30, 30};
    }
    s.horizonItem = 1;
    s.horizonType = 4;
    s.horizonWidth = 120;
    s.horizonHeight = 60;
}

// Sets no field that enableStaticItems sets, so the two add up in either order.
void enableLiveItems(HudSettings &s)
{
    for (int i = 0; i < HUD_ITEMS; ++i) {
        s.blinkerOn[i] = 1;
        s.blinker[i] = {560, 20 + 30 * i, 20, i + 1};
    }
    s.radarOn = 1;
    s.radarCx = 540;
    s.radarCy = 380;
    s.radarR = 80;
    s.radarSa = 4;
    s.radarTl = 30;
    s.radarDot = 4;
    for (int k = 0; k < HUD_SCANS; ++k)
        s.radarScan[k] = 2;
    for (int m = 0; m < HUD_METERS; ++m) {
        s.meterOn[m] = 1;
        s.meter[m] = {20 + 20 * m, 460, 100, 6, 1};
        s.meterItem[m] = 2;
    }
    s.coordItem = 2;
    s.coordDigits = 2;
    for (int n = 0; n < HUD_COORDS; ++n) {
        s.coordOn[n] = 1;
        s.coordX[n] = 200;
        s.coordY[n] = 400 + 20 * n;
    }
}

void addScene(Host &host)
{
    host.scene().items.push_back({1, standin::ItemType::Object, "Plane", {}, {{0, {0, 0, 30}}}, {}});
    host.scene().items.push_back(
        {2, standin::ItemType::Object, "Target", {{0, {20, 5, 30}}}, {}, {{0, {0.7, 0.5, 0.2}}}});
    host.scene().items.push_back({3, standin::ItemType::Camera, "Camera", {}, {}, {}});
}

// The calls the render pass makes, in its order, with no drawing between.
void callLikeTheRenderPass(const FrameAccess *access, std::vector<uint8_t> &planes)
{
    // The canvas holds three whole planes one after the other, so the caller must size it to 3 *
    // kWidth * kHeight bytes; green starts at 2,073,600 and blue at 4,147,200.
    uint8_t *red = planes.data();
    uint8_t *green = red + static_cast<size_t>(kWidth) * kHeight;
    uint8_t *blue = green + static_cast<size_t>(kWidth) * kHeight;
    for (int32_t y = 0; y < kHeight; ++y) {
        const uint8_t *r = access->readLine(FRAME_RED, y);
        const uint8_t *g = access->readLine(FRAME_GREEN, y);
        const uint8_t *b = access->readLine(FRAME_BLUE, y);
        size_t row = static_cast<size_t>(y) * kWidth;
        for (int32_t x = 0; x < kWidth; ++x) {
            red[row + x] = r[x];
            green[row + x] = g[x];
            blue[row + x] = b[x];
        }
    }
    // Starts only when the whole frame has been copied: colours now come from the canvas, alpha
    // straight from the input row. A pass makes 4,320 row fetches and 4,147,200 pixel calls.
    for (int32_t y = 0; y < kHeight; ++y) {
        const uint8_t *a = access->readLine(FRAME_ALPHA, y);
        size_t row = static_cast<size_t>(y) * kWidth;
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t rgb[3] = {red[row + x], green[row + x], blue[row + x]};
            access->setRgb(x, y, rgb);
            access->setAlpha(x, y, a[x]);
        }
    }
}

// Callbacks that do nothing but hand out a row or store the bytes, over
// one frame's planes: what no host can beat.
struct BarePlanes {
    std::vector<uint8_t> in = std::vector<uint8_t>(4 * static_cast<size_t>(kWidth) * kHeight, 90);
    std::vector<uint8_t> out = std::vector<uint8_t>(4 * static_cast<size_t>(kWidth) * kHeight);
};
// The callbacks take no context argument, so they find their planes here. It must be set before
// the first call and points to a local of whoever runs the pass, so only one pass can use it at a
// time.
BarePlanes *bare;

uint8_t *bareReadLine(int32_t code, int32_t row)
{
    // Relies on the four channel codes being consecutive from FRAME_RED. A code 2 above it at row
    // 1 gives (2 * 1080 + 1) * 1920 = 4,149,120.
    return bare->in.data() + (static_cast<size_t>(code - FRAME_RED) * kHeight + row) * kWidth;
}

void bareSetRgb(int32_t x, int32_t y, const uint8_t rgb[3])
{
    // Pixel (5, 2) is 2 * 1920 + 5 = 3845 in each plane, so its green byte lands at 2,077,445.
    const size_t i = static_cast<size_t>(y) * kWidth + x;
    const size_t plane = static_cast<size_t>(kWidth) * kHeight;
    bare->out[i] = rgb[0];
    bare->out[plane + i] = rgb[1];
    bare->out[2 * plane + i] = rgb[2];
}

void bareSetAlpha(int32_t x, int32_t y, uint8_t alpha)
{
    // Alpha is the fourth plane and starts at 6,220,800.
    bare->out[3 * static_cast<size_t>(kWidth) * kHeight + static_cast<size_t>(y) * kWidth + x] =
        alpha;
}

FrameAccess bareAccess()
{
    FrameAccess access{};
    access.width = kWidth;
    access.height = kHeight;
    access.readLine = &bareReadLine;
    access.setRgb = &bareSetRgb;
    access.setAlpha = &bareSetAlpha;
    return access;
}

// Seconds of one true-floor pass, the best of a few.
double trueFloorSeconds()
{
    // Measured on the first call and kept, so every ratio of a run has the same divisor, even when
    // a filter leaves BM_TrueFloor out.
    static const double seconds = [] {
        BarePlanes planes;
        bare = &planes;
        const FrameAccess access = bareAccess();
        const FrameAccess *through = &access;
        std::vector<uint8_t> canvas(3 * static_cast<size_t>(kWidth) * kHeight);
        double best = 1e9;
        // Interruptions only add time, so the minimum of the ten passes is the closest to the real
        // cost.
        for (int i = 0; i < 10; ++i) {
            // Makes the compiler treat the pointer as unknown. Otherwise it could see which
            // callbacks are behind it and inline them, and the floor would lose the cost of the
            // indirect calls.
            benchmark::DoNotOptimize(through);
            const auto start = std::chrono::steady_clock::now();
            callLikeTheRenderPass(through, canvas);
            // Counts the stored bytes as read, so the compiler cannot drop the writes to planes
            // nobody looks at.
            benchmark::ClobberMemory();
            best = std::min(
                best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                          .count());
        }
        // The planes die when this lambda returns, so the global must not keep their address.
        bare = nullptr;
        return best;
    }();
    return seconds;
}

void runProcess(benchmark::State &state, void (*configure)(HudSettings &))
{
    // Taken before the loop, so the ten floor passes never count in this row's time.
    const double floor = trueFloorSeconds();
    standin::HostOptions options = quietHost();
    options.logCalls = false;
    Host host(options);
    addScene(host);
    FilterInstance hud(host);
    configure(settingsOf(hud));
    Frame input(kWidth, kHeight);
    input.fill({30, 60, 90, 255});
    Frame output(kWidth, kHeight);
    const FilterHandler &filter = host.filter();
    // Advances the clock by a thirtieth of a second per iteration, so frame 45 is processed at 1.5
    // s, not the same instant over and over.
    int32_t number = 0;
    // Summed by hand because the ratio needs the elapsed time inside this function; the clock
    // covers building the binding too, as in BM_HostCallFloor.
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Straight through the binding, as the floors below: no frame copy.
        FrameBinding binding(input, output, number, number / 30.0, standin::CallLog::Off);
        filter.process(hud.raw(), binding.access());
        ++number;
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    // Mean time per frame over the best floor pass: 100 frames in 1.2 s against a floor of 0.004 s
    // give 3.
    state.counters["per_true_floor"] = seconds / static_cast<double>(state.iterations()) / floor;
}

void BM_ProcessNoItem(benchmark::State &state)
{
    // Leaves the settings as the new instance has them.
    runProcess(state, [](HudSettings &) {});
}

void BM_ProcessStaticItems(benchmark::State &state)
{
    runProcess(state, enableStaticItems);
}

void BM_ProcessAllItems(benchmark::State &state)
{
    runProcess(state, [](HudSettings &s) {
        enableStaticItems(s);
        enableLiveItems(s);
    });
}

// The render pass's calls through the host's own frame binding.
void BM_HostCallFloor(benchmark::State &state)
{
    const double floor = trueFloorSeconds();
    Frame input(kWidth, kHeight);
    input.fill({30, 60, 90, 255});
    Frame output(kWidth, kHeight);
    std::vector<uint8_t> canvas(3 * static_cast<size_t>(kWidth) * kHeight);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Built anew in each iteration, as in runProcess, so that both rows carry its cost.
        FrameBinding binding(input, output, 0, 0.0, standin::CallLog::Off);
        callLikeTheRenderPass(binding.access(), canvas);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["per_true_floor"] = seconds / static_cast<double>(state.iterations()) / floor;
}

// The same calls through callbacks that only store the bytes.
void BM_TrueFloor(benchmark::State &state)
{
    BarePlanes planes;
    // trueFloorSeconds must not be called from here until the reset below: its first call would
    // clear this pointer.
    bare = &planes;
    const FrameAccess access = bareAccess();
    const FrameAccess *through = &access;
    std::vector<uint8_t> canvas(3 * static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(through);
        callLikeTheRenderPass(through, canvas);
        benchmark::ClobberMemory();
    }
    bare = nullptr;
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

} // namespace

BENCHMARK(BM_TrueFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostCallFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessNoItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessStaticItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessAllItems)->Unit(benchmark::kMillisecond);

// Supplies main for the whole program, so another benchmark file linked into it only registers its
// rows.
BENCHMARK_MAIN();
