// The process operation on a 1920 x 1080 frame through the loaded module,
// beside the floor the interface imposes: the same host calls made by a
// host-side loop with no module (three row fetches and the alpha row per
// row, then setRgb and setAlpha per pixel).
//
//   build/release/bench/hud_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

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

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

void enableStaticItems(HudSettings &s)
{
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

void runProcess(benchmark::State &state, void (*configure)(HudSettings &))
{
    Host host(quietHost());
    addScene(host);
    FilterInstance hud(host);
    configure(settingsOf(hud));
    Frame input(kWidth, kHeight);
    input.fill({30, 60, 90, 255});
    Frame output(kWidth, kHeight);
    const FilterHandler &filter = host.filter();
    int32_t number = 0;
    for (auto _ : state) {
        // Straight through the binding, as the floor below: no frame copy.
        FrameBinding binding(input, output, number, number / 30.0);
        filter.process(hud.raw(), binding.access());
        ++number;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_ProcessNoItem(benchmark::State &state)
{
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

// The same host calls the render pass makes, with no module in between.
void BM_HostCallFloor(benchmark::State &state)
{
    Frame input(kWidth, kHeight);
    input.fill({30, 60, 90, 255});
    Frame output(kWidth, kHeight);
    std::vector<uint8_t> planes(3 * static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        FrameBinding binding(input, output, 0, 0.0);
        const FrameAccess *access = binding.access();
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
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint8_t *a = access->readLine(FRAME_ALPHA, y);
            size_t row = static_cast<size_t>(y) * kWidth;
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t rgb[3] = {red[row + x], green[row + x], blue[row + x]};
                access->setRgb(x, y, rgb);
                access->setAlpha(x, y, a[x]);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

} // namespace

BENCHMARK(BM_HostCallFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessNoItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessStaticItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessAllItems)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
