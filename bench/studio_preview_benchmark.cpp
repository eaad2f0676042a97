// One preview of the studio at 1280 x 720: the worker process loads a fresh
// instance, replays a session of edits on the module's panels, catches the
// blinkers up and renders the frame; timed from the request to the last
// byte back. The goal is well under the 200 ms an edit may take to show.
//
//   build/release/bench/hud_bench --benchmark_filter=StudioPreview
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "standin/studio/preview_worker.h"

namespace {

std::string demoDesign()
{
    std::ifstream in(HUD_EXAMPLES_DIR "/demo.hud", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A session the size of a few minutes' editing: the Boxes panel with every
// field of every row typed several times.
std::string session(int edits)
{
    std::string s = "panel \"Kelvra Head-Up-Display (v2.5)\"\n"
                    "choose \"Static Items :\" 1\n"
                    "  panel \"H.U.D Boxes\"\n";
    const char *fields[] = {"X :", "Y :", "H :", "W :"};
    for (int i = 0; i < edits; ++i)
        s += "  set \"" + std::string(fields[i % 4]) + "\"#" + std::to_string(1 + i / 4 % 4) + " " +
             std::to_string(10 + i) + "\n";
    return s + "  ok\nok\n";
}

void StudioPreview(benchmark::State &state)
{
    standin::PreviewSetup setup;
    setup.modulePath = HUD_MODULE_PATH;
    setup.scene = HUD_EXAMPLES_DIR "/demo-scene.json";
    setup.width = 1280;
    setup.height = 720;
    setup.folder = HUD_EXAMPLES_DIR;
    standin::PreviewProcess worker(HUD_BINARY, standin::previewArguments(setup));
    const standin::PreviewRequest request{demoDesign(), session(static_cast<int>(state.range(0))), 45};
    for (auto _ : state) {
        standin::PreviewImage image = worker.render(request);
        if (!image.error.empty()) {
            state.SkipWithError(image.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.changes.data());
    }
}
BENCHMARK(StudioPreview)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
