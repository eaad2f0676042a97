// Every file hud writes, on a file system that cannot take it: a file-size
// limit (with SIGXFSZ ignored, so a write fails with EFBIG rather than
// killing hud) and, where mounting works, a full tmpfs. Each time: exit 1,
// one error line naming the target and the reason, the previous file as it
// was, no temporary file left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli_support.h"
#include "tmpfs_mount.h"

namespace {

const std::string mainLine = "panel \"Kelvra Head-Up-Display (v2.5)\"\n";
const std::string previous = "previous";

struct Output {
    const char *what;
    std::string target; // in the folder that fills up
    // hud's arguments for a target named so
    std::vector<std::string> (*args)(const std::string &target);
    // The module writes its staged copy itself, under the same size limit:
    // only a full folder of the target's own reaches the host's part.
    bool onlyFullFolder = false;
};

std::vector<std::string> renderTo(const std::string &target)
{
    return {"render", "--demo", "--frames", "0", "--size", "64x48", "--quiet", "--out", target};
}

const Output outputs[] = {
    {"PNG", "out.png", renderTo},
    {"JPEG", "out.jpg", renderTo},
    {"TIFF", "out.tif", renderTo},
    {"EXR", "out.exr", renderTo},
    {"design", "d.hud",
     [](const std::string &target) -> std::vector<std::string> {
         return {"new", "--force", target};
     }},
    {"scene", "saved.json",
     [](const std::string &target) -> std::vector<std::string> {
         return {"render", "--demo", "--quiet", "--save-scene", target};
     }},
    {"HUD file (Save HUD)", "saved.hud",
     [](const std::string &) -> std::vector<std::string> {
         return {"edit", "design.hud", "--script", "save.txt"};
     },
     true},
};

enum class Room { Plenty, SizeLimit, FullTmpfs };

struct Case {
    Room room;
    bool hadPrevious;
};

std::string describe(const Output &output, const Case &c)
{
    const char *room[] = {"plenty of room", "a file-size limit", "a full tmpfs"};
    return std::string(output.what) + ", " + room[static_cast<int>(c.room)] +
           (c.hadPrevious ? ", a previous file" : ", no previous file");
}

TEST(FullDisk, EveryOutputFailsWholeAndKeepsThePreviousFile)
{
    const Case cases[] = {
        {Room::Plenty, false},    {Room::Plenty, true},    {Room::SizeLimit, false},
        {Room::SizeLimit, true},  {Room::FullTmpfs, false}, {Room::FullTmpfs, true},
    };
    for (const Output &output : outputs) {
        for (const Case &c : cases) {
            SCOPED_TRACE(describe(output, c));
            if (c.room == Room::SizeLimit && output.onlyFullFolder)
                continue;
            TempDir dir;
            std::optional<TmpfsMount> tmpfs;
            std::string folder = "out";
            if (c.room == Room::FullTmpfs) {
                tmpfs.emplace(dir / "full");
                if (!tmpfs->mounted()) {
                    std::printf("[  NOTE    ] no tmpfs (%s): only the size limit is tried\n",
                                tmpfs->reason().c_str());
                    continue;
                }
                folder = "full";
            }
            // The file-size limit is below every output but above the
            // previous file, the scripts and the error message.
            std::vector<std::string> launcher;
            if (c.room == Room::SizeLimit)
                launcher = {"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=200 \"$0\" \"$@\""};
            const std::string target = folder + "/" + output.target;
            dir.write("save.txt", mainLine + "file \"Save HUD\" " + target + "\nok\n");
            std::filesystem::create_directories(dir / folder);
            if (c.hadPrevious)
                dir.write(target, previous);
            if (tmpfs)
                tmpfs->fill();
            const std::vector<std::string> before = dir.list(folder);

            HudRun run = runHud(dir, output.args(target), "", launcher);

            if (c.room == Room::Plenty) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.err, "");
                std::string written = TempDir::read(dir / target);
                EXPECT_GT(written.size(), 200u);
                std::vector<std::string> expected = before;
                if (!c.hadPrevious) {
                    expected.push_back(output.target);
                    std::sort(expected.begin(), expected.end());
                }
                EXPECT_EQ(dir.list(folder), expected) << "no temporary file left";
                continue;
            }
            const std::string reason =
                c.room == Room::SizeLimit ? "File too large" : "No space left on device";
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "hud: error: cannot write " + target + ": " + reason + "\n");
            EXPECT_EQ(dir.list(folder), before) << "no temporary file, no new target";
            if (c.hadPrevious) {
                EXPECT_EQ(TempDir::read(dir / target), previous);
            }
        }
    }
}

} // namespace
