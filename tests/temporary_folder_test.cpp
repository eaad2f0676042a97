// A temporary folder that is missing, not a folder, or full is named as
// such in the one error line; a render, which needs none, runs without one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli_support.h"
#include "tmpfs_mount.h"

namespace {

const std::string mainLine = "panel \"Kelvra Head-Up-Display (v2.5)\"\n";

enum class Folder { missing, aFile, full };

struct Row {
    const char *what;
    Folder folder;
    const char *error; // in the message, %s the folder
};

TEST(TemporaryFolder, AnEditNamesTheFolderThatFailsIt)
{
    const Row rows[] = {
        {"missing", Folder::missing, "the temporary folder TMPDIR=%s does not exist\n"},
        {"a file", Folder::aFile, "the temporary folder TMPDIR=%s is not a folder\n"},
        {"full", Folder::full, "no space left in the temporary folder TMPDIR=%s"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string tmp = (dir / "tmp").string();
        std::optional<TmpfsMount> tmpfs;
        if (row.folder == Folder::aFile)
            dir.write("tmp", "not a folder");
        if (row.folder == Folder::full) {
            tmpfs.emplace(dir / "tmp");
            if (!tmpfs->mounted()) {
                std::printf("[  NOTE    ] no tmpfs (%s)\n", tmpfs->reason().c_str());
                continue;
            }
            tmpfs->fill();
        }
        // "Save HUD" over a design that exists: the edit stages a copy of it.
        dir.write("kept.hud", std::string(4096, '1'));
        dir.write("save.txt", mainLine + "file \"Save HUD\" kept.hud\nok\n");
        HudRun run = runHud(dir, {"edit", "design.hud", "--script", "save.txt"}, "",
                            {"env", "TMPDIR=" + tmp});
        std::string expected = row.error;
        expected.replace(expected.find("%s"), 2, tmp);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("hud: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "design.hud"));
        EXPECT_EQ(TempDir::read(dir / "kept.hud"), std::string(4096, '1'));
    }
}

TEST(TemporaryFolder, ARenderOnManyLanesNeedsNone)
{
    TempDir dir;
    HudRun run = runHud(dir, {"render", "--frames", "0-7", "--size", "32x24", "--jobs", "4",
                              "--out", "out/f_%02d.png", "--quiet"},
                        "", {"env", "TMPDIR=" + (dir / "missing").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.list("out").size(), 8u);
}

} // namespace
