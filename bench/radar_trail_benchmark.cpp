// A radar trail of INT32_MAX lines on a 1920 x 1080 frame, through the
// loaded module, beside the plain loop that draws every trail line: the
// plain loop is timed over its first lines in the same run and scaled to
// the whole trail (it would take minutes). Prints both, their ratio, and
// whether a frame stays under 50 ms; exit status 1 when it does not.
//
//   build/release/bench/hud_radar_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "render/hud_canvas.h"
#include "render/live_items.h"
#include "render/scale.h"
#include "shell/hud_settings.h"
#include "standin/core/standin.h"
#include "tests/plain_sweep.h"
#include "tests/test_support.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr double kBudgetMs = 50;

using Clock = std::chrono::steady_clock;

template <typename F> double medianMs(int runs, F &&body)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        body(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

struct Trail {
    const char *name;
    int32_t radius; // in the 640 x 480 base grid, scaled by 3 to the frame
};

} // namespace

int main()
{
    const Trail trails[] = {{"radius 150 (450 px)", 150}, {"radius 1e8, lines across the frame", 100000000}};
    bool within = true;
    for (const Trail &t : trails) {
        standin::Host host(testsupport::quietHost());
        host.scene().items.push_back({3, standin::ItemType::Camera, "Camera", {}, {}, {}});
        standin::FilterInstance hud(host);
        HudSettings &s = testsupport::settingsOf(hud);
        s.baseSize = 2; // 640 x 480: sx = 3, sy = 2.25, the centre at (960, 540)
        s.radarOn = 1;
        s.radarCx = 320;
        s.radarCy = 240;
        s.radarR = t.radius;
        s.radarSa = 4;
        s.radarTl = INT32_MAX;
        s.radarRgb = {0, 255, 64};
        standin::Frame input(kWidth, kHeight);
        input.fill({30, 60, 90, 255});
        standin::Frame output(kWidth, kHeight);
        const FilterHandler &filter = host.filter();
        const double moduleMs = medianMs(9, [&](int number) {
            standin::FrameBinding binding(input, output, number, number / 30.0);
            filter.process(hud.raw(), binding.access());
        });

        // The plain loop on a canvas of its own, over the same lines.
        std::vector<uint8_t> planes(3 * static_cast<size_t>(kWidth) * kHeight, 60);
        hudCanvas = {kWidth, kHeight, planes.data(), planes.data() + kWidth * kHeight,
                     planes.data() + 2 * kWidth * kHeight, 0, 1};
        const int32_t sampled = HUD_RADAR_TRAIL_DRAWN;
        const uint8_t colour[3] = {0, 255, 64};
        const double sampleMs = medianMs(3, [&](int number) {
            plainsweep::sweep(960, 540, hudScale(t.radius, 3.0), 4 * number, INT32_MAX, sampled, colour);
        });
        hudCanvas = {};
        const double plainMs = sampleMs * (static_cast<double>(INT32_MAX) / sampled);

        std::printf("%s: module %.1f ms a frame; plain loop %.1f ms for its first %d lines, "
                    "%.0f s for all %d; ratio %.0f\n",
                    t.name, moduleMs, sampleMs, sampled, plainMs / 1000, INT32_MAX, plainMs / moduleMs);
        within = within && moduleMs < kBudgetMs;
    }
    std::printf("%s 50 ms a frame\n", within ? "within" : "OVER");
    return within ? 0 : 1;
}
