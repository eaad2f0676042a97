// Import of a 10-hour log at 10 Hz (360,000 rows of time, position,
// attitude and speed) through a drone mapping: wall time and peak memory
// of the import alone (in a child process, so that making the log does not
// count), beside the peer, the same file read and every field parsed with
// strtod in a tight loop; then the cost of sampling the scene per frame.
//
//   build/release/bench/hud_telemetry_bench [ROWS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin/core/scene.h"
#include "standin/files/atomic_file.h"
#include "standin/telemetry/telemetry_scene.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char *kMapping = "[[item]]\nid = 1\ntype = \"camera\"\nposition = [\"east\", \"up\", \"north\"]\n"
                       "[[item]]\nid = 7\nrotation = [\"heading\", \"pitch\", \"roll\"]\n"
                       "position = [\"east\", \"up\", \"north\"]\n"
                       "[[item]]\nid = 8\nscale = [\"speed / 20\", \"vertical_speed / 5\", 1]\n";

void writeLog(const fs::path &file, long rows)
{
    std::string text = "time,lat,lon,alt,speed,heading,pitch,roll\n";
    char line[160];
    for (long r = 0; r < rows; ++r) {
        const double t = static_cast<double>(r) / 10.0;
        std::snprintf(line, sizeof line, "%.1f,%.7f,%.7f,%.2f,%.2f,%.1f,%.2f,%.2f\n", t,
                      46.5 + 1e-4 * std::sin(t / 300), 7.25 + 1e-4 * std::cos(t / 300),
                      500 + 50 * std::sin(t / 60), 12 + 3 * std::sin(t / 7), std::fmod(t * 3, 360),
                      5 * std::sin(t / 11), 20 * std::sin(t / 13));
        text += line;
    }
    std::ofstream(file, std::ios::binary) << text;
}

struct Run {
    double seconds;
    long peakKiB;
};

// This program again, in a fresh process doing one job: its wall time and
// its peak resident memory (a forked child would start with ours).
Run inChild(const char *self, const char *job, const fs::path &dir)
{
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self, self, job, dir.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the %s run failed\n", job);
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

// The peer: the file read and every field parsed, nothing kept.
void parseOnly(const fs::path &file)
{
    const std::string text = standin::readWholeFile(file, "log", size_t{1} << 30);
    double sum = 0;
    const char *p = text.data() + text.find('\n') + 1;
    const char *end = text.data() + text.size();
    while (p < end) {
        char *next;
        sum += std::strtod(p, &next);
        p = next + 1;
    }
    if (sum == 42)
        std::puts("");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--peer") {
        parseOnly(fs::path(argv[2]) / "log.csv");
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--import") {
        const fs::path dir = argv[2];
        auto scene = standin::importTelemetry({dir / "log.csv"}, dir / "drone.toml", {}, std::nullopt);
        std::printf("imported: %zu items, %zu keys in the first\n", scene.items.size(),
                    scene.items[0].position.size());
        return 0;
    }
    const long rows = argc > 1 ? std::atol(argv[1]) : 360000;
    std::string folder = (fs::temp_directory_path() / "hud-telemetry-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    const fs::path dir = folder;
    writeLog(dir / "log.csv", rows);
    std::ofstream(dir / "drone.toml") << kMapping;
    std::printf("log: %ld rows, %.1f MB\n", rows, static_cast<double>(fs::file_size(dir / "log.csv")) / 1e6);

    const Run peer = inChild(argv[0], "--peer", dir);
    const Run import = inChild(argv[0], "--import", dir);
    std::printf("import: %.3f s, peak %.1f MB (the peer, strtod over every field: %.3f s, peak "
                "%.1f MB; import / peer %.2f)\n",
                import.seconds, static_cast<double>(import.peakKiB) / 1024.0, peer.seconds,
                static_cast<double>(peer.peakKiB) / 1024.0,
                import.seconds / peer.seconds);

    // Sampling: the queries a frame makes at most (14), at 30 fps over the
    // whole log.
    standin::Scene scene;
    scene.items = standin::importTelemetry({dir / "log.csv"}, dir / "drone.toml", {}, std::nullopt).items;
    const long frames = rows * 3;
    const auto start = Clock::now();
    double sink = 0;
    for (long f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / 30.0;
        for (int q = 0; q < 14; ++q)
            sink += scene.param(q % 2 ? 7 : 1, q % 3 ? ITEM_PARAM_WORLD_POSITION : ITEM_PARAM_ROTATION, t)[0];
    }
    const double perFrame = std::chrono::duration<double>(Clock::now() - start).count() /
                            static_cast<double>(frames);
    std::printf("sampling: %.0f ns a frame (14 queries, %ld frames)%s\n", perFrame * 1e9, frames,
                sink == 42 ? " " : "");
    fs::remove_all(dir);
    return 0;
}
