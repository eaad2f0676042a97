// Our PNG writer and reader beside the peers they replace, on a 1920 x 1080
// frame of the demo HUD over the demo footage (made by hud itself), in one
// run: encoding against libpng at zlib level 3 (the former default) and at
// level 9 (the smallest), decoding against OpenImageIO (libpng). Each of
// our rows prints per_peer, its time over the peer's measured in the same
// run, and bytes, the file's size.
//
//   build/release/bench/hud_png_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <OpenImageIO/imageio.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin/images/image_frames.h"
#include "standin/images/png_file.h"

using standin::Frame;
using Bytes = std::vector<unsigned char>;

namespace {

struct Sample {
    std::filesystem::path dir;
    Frame frame;
    Bytes ours, libpng;
};

// The frame, written once by hud into a fresh temporary folder.
const Sample &sample()
{
    static const Sample s = [] {
        Sample made;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "hud-png-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        made.dir = pattern;
        const std::string command = std::string("'") + HUD_BINARY +
                                    "' render --demo --quiet --size 1920x1080 --frames 30 "
                                    "--out '" + (made.dir / "f_%d.png").string() + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
        made.frame = standin::readImage((made.dir / "f_30.png").string());
        made.ours = standin::encodePng(made.frame, 1);
        standin::ImageWriteSettings zlib3;
        zlib3.pngCompression = 3;
        made.libpng = standin::encodeImage("f.png", made.frame, zlib3);
        std::ofstream(made.dir / "libpng.png", std::ios::binary)
            .write(reinterpret_cast<const char *>(made.libpng.data()),
                   static_cast<std::streamsize>(made.libpng.size()));
        return made;
    }();
    return s;
}

Bytes encodeLibpng(int level)
{
    standin::ImageWriteSettings settings;
    settings.pngCompression = level;
    return standin::encodeImage("f.png", sample().frame, settings);
}

Frame decodeLibrary(const std::string &path)
{
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    std::vector<uint8_t> rgba(1920 * 1080 * 4);
    in->read_image(0, 0, 0, 4, OIIO::TypeDesc::UINT8, rgba.data());
    return Frame::fromRgba8(1920, 1080, rgba.data());
}

// Seconds of one call, the best of a few, for the per_peer ratio.
template <typename F> double bestSeconds(F call)
{
    double best = 1e9;
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(call());
        best = std::min(best,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count());
    }
    return best;
}

template <typename F> void timed(benchmark::State &state, F call, double peerSeconds, size_t bytes)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(call());
    const double ours = bestSeconds(call);
    if (peerSeconds > 0)
        state.counters["per_peer"] = ours / peerSeconds;
    state.counters["bytes"] = static_cast<double>(bytes);
}

void EncodeOursIgzip1(benchmark::State &state)
{
    const double peer = bestSeconds([] { return encodeLibpng(3); });
    timed(state, [] { return standin::encodePng(sample().frame, 1); }, peer, sample().ours.size());
}

void EncodeLibpngZlib3(benchmark::State &state)
{
    timed(state, [] { return encodeLibpng(3); }, 0, sample().libpng.size());
}

void EncodeLibpngZlib9(benchmark::State &state)
{
    timed(state, [] { return encodeLibpng(9); }, 0, encodeLibpng(9).size());
}

void DecodeOurs(benchmark::State &state)
{
    const std::string path = (sample().dir / "libpng.png").string();
    const double peer = bestSeconds([&] { return decodeLibrary(path); });
    const Bytes &file = sample().libpng;
    timed(state, [&] { return *standin::decodePng(file.data(), file.size()); }, peer,
          file.size());
}

void DecodeOpenImageIO(benchmark::State &state)
{
    const std::string path = (sample().dir / "libpng.png").string();
    timed(state, [&] { return decodeLibrary(path); }, 0, sample().libpng.size());
}

BENCHMARK(EncodeOursIgzip1)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeLibpngZlib3)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeLibpngZlib9)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeOpenImageIO)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(sample().dir, ec);
    return 0;
}
