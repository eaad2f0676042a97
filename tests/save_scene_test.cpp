// `hud render --save-scene` writes only scenes hud reads again: laid out to
// be read while that fits a scene file's cap, on one line when only that
// fits, and refused, the old file kept, when nothing does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "cli_support.h"
#include "standin/files/scene_file.h"

namespace {

// An object with position keys, written compactly, of about `bytes`.
std::string sceneOfKeys(std::size_t bytes)
{
    std::string keys;
    for (int k = 0; keys.size() < bytes; ++k)
        keys += (k == 0 ? "" : ",") + std::string("[") + std::to_string(k) + ",1.5,-2.25," +
                std::to_string(k % 1000) + ".125]";
    return R"({"fps":30,"items":[{"id":7,"type":"object","name":"Plane","position":[)" + keys +
           "]}]}";
}

// As many filters naming one design as the bytes of their settings need.
std::string sceneOfDesigns(std::size_t settingsBytes, std::size_t blockText)
{
    std::string filters;
    for (std::size_t k = 0; k * blockText < settingsBytes; ++k)
        filters += (k == 0 ? "" : ",") + std::string(R"({"design":"d.hud"})");
    return R"({"fps":30,"items":[],"filters":[)" + filters + "]}";
}

struct Row {
    const char *what;
    std::string scene;
    bool written;
    bool readable; // laid out one item a line rather than on one line
};

TEST(SaveScene, WhatIsWrittenIsAlwaysASceneHudReads)
{
    constexpr std::size_t cap = standin::kMostSceneFileBytes;
    // What one filter of the default design takes in the saved scene.
    TempDir design;
    ASSERT_EQ(runHud(design, {"new", "d.hud"}).status, 0);
    const std::size_t blockText = TempDir::read(design / "d.hud").find('\0');
    const Row rows[] = {
        {"a small scene", sceneOfKeys(1000), true, true},
        // Laid out, its keys would take some 60 % more: past the cap.
        {"a 12.8 MB scene", sceneOfKeys(12'800'000), true, false},
        {"designs whose settings pass the cap", sceneOfDesigns(cap + 100'000, blockText), false,
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        ASSERT_EQ(runHud(dir, {"new", "d.hud"}).status, 0);
        dir.write("shot.json", row.scene);
        HudRun run = runHud(dir, {"render", "--scene", "shot.json", "--save-scene", "shot.json",
                                  "--size", "8x8", "--quiet"});
        const std::string saved = TempDir::read(dir / "shot.json");
        if (!row.written) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.rfind("hud: error: cannot write scene shot.json: the scene would "
                                    "take ",
                                    0),
                      0u)
                << run.err;
            EXPECT_NE(run.err.find("more than the 16777216 a scene file may hold"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(saved, row.scene) << "the scene as it was";
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_LE(saved.size(), cap);
        EXPECT_EQ(saved.find("\n    {") != std::string::npos, row.readable);
        EXPECT_EQ(nlohmann::json::parse(saved)["items"], nlohmann::json::parse(row.scene)["items"]);
        // And hud takes it again, to the same bytes.
        HudRun again = runHud(dir, {"render", "--scene", "shot.json", "--save-scene", "again.json",
                                    "--size", "8x8", "--quiet"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(TempDir::read(dir / "again.json") == saved);
    }
}

} // namespace
