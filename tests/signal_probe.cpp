// A process for the signal owner's tests: it registers a path, makes it,
// and raises signals at itself, as hud would be sent them.
//
//   hud_signal_probe remove file|folder PATH SIGNAL
//   hud_signal_probe forget PATH SIGNAL
//   hud_signal_probe stop PATH SIGNAL TIMES
//
// remove: PATH made (a folder with files two levels deep), then SIGNAL.
// forget: PATH made and unregistered, then SIGNAL.
// stop: PATH made as a folder, a StopOnSignal alive, SIGNAL raised TIMES
// times; exit 3 once the stop request came (PATH then removed by us), 4
// when none came within five seconds.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "standin/core/signal_owner.h"

namespace fs = std::filesystem;
using standin::RemovedOnSignal;

namespace {

void makeFolder(const fs::path &path)
{
    fs::create_directories(path / "a" / "b");
    std::ofstream(path / "x") << "x";
    std::ofstream(path / "a" / "y") << "y";
    std::ofstream(path / "a" / "b" / "z") << "z";
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "remove" && argc == 5) {
        const bool folder = std::string(argv[2]) == "folder";
        RemovedOnSignal removal(argv[3], folder ? RemovedOnSignal::Kind::folder
                                                : RemovedOnSignal::Kind::file);
        if (folder)
            makeFolder(argv[3]);
        else
            std::ofstream(argv[3]) << "temporary";
        removal.made();
        raise(std::atoi(argv[4]));
        return 0;
    }
    if (mode == "forget" && argc == 4) {
        {
            RemovedOnSignal removal(argv[2], RemovedOnSignal::Kind::file);
            std::ofstream(argv[2]) << "finished";
            removal.made();
        }
        raise(std::atoi(argv[3]));
        return 0;
    }
    if (mode == "stop" && argc == 5) {
        RemovedOnSignal removal(argv[2], RemovedOnSignal::Kind::folder);
        makeFolder(argv[2]);
        removal.made();
        std::atomic<bool> stopped{false};
        standin::StopOnSignal stop([&] { stopped = true; });
        for (int k = 0; k < std::atoi(argv[4]); ++k)
            raise(std::atoi(argv[3]));
        for (int wait = 0; wait < 500 && !stopped; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!stopped)
            return 4;
        // Stopped on its own terms: what it made is its own to remove.
        fs::remove_all(argv[2]);
        return 3;
    }
    return 2;
}
