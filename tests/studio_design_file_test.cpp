// The studio and its design file: a file that is not a design is refused
// as `hud set` and `hud edit` refuse it; a change made on disk during the
// session (by `hud set`, by a second studio) is never written over, the
// page says so and offers to save the result under another name or to
// reload; and a design replaced by a folder, a FIFO or a large file leaves
// the studio answering, with the session still exported and saved.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli_support.h"
#include "studio_process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The title changeAndOk sends with depth 0 to address the main panel.
constexpr const char *kMain = "Kelvra Head-Up-Display (v2.5)";

std::string demo()
{
    // Read afresh on each call, so it serves both as the starting design and as the untouched
    // original to compare with.
    return TempDir::read(HUD_EXAMPLES_DIR "/demo.hud");
}

// The same file is tried twice: without --force the command must fail and name what the file looks
// like, and with it the studio must come up.
TEST(StudioDesignFile, WhatIsNotADesignIsRefusedUnlessForced)
{
    const struct {
        const char *name;
        // A std::string with its length given, since the PNG bytes contain zeros that would end a
        // C string early.
        std::string bytes;
        const char *looks;
    } rows[] = {
        {"photo.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\0'), "a PNG image"},
        {"shot.json", R"({"items": []})", "JSON text"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.write(row.name, row.bytes);
        HudRun refused = runHud(dir, {"studio", row.name, "--no-open", "--module", HUD_MODULE_PATH});
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.err.find(std::string("is not a design: it looks like ") + row.looks),
                  std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;

        StudioProcess forced(dir / row.name, {"--force"});
        EXPECT_GT(forced.port(), 0);
        // stop() waits for the process to exit, so the read after it also catches anything written
        // on the way out.
        EXPECT_EQ(forced.stop(), 0);
        EXPECT_EQ(TempDir::read(dir / row.name), row.bytes); // nothing written without OK
    }
}

// Changes the design and closes the main panel with OK; the session after.
nlohmann::json changeAndOk(const StudioProcess &studio, const char *baseSize)
{
    // The edit needs an open main panel. A failed request yields an empty object, which counts as
    // no panels here, so the wait simply goes on.
    EXPECT_TRUE(studio.waitFor([](const nlohmann::json &s) {
        return s.value("panels", nlohmann::json::array()).size() == 1;
    }));
    studio.act({{"kind", "edit"}, {"depth", 0}, {"title", kMain}, {"control", 11}, {"value", baseSize}});
    const uint64_t ok = studio.act({{"kind", "ok"}, {"depth", 0}, {"title", kMain}});
    // Both conditions are needed: the sequence shows that the OK was reached, and the status that
    // the session has left editing. A failed request reads as sequence 0 and so can't pass for the
    // end, as long as the OK itself was accepted.
    EXPECT_TRUE(studio.waitFor([&](const nlohmann::json &s) {
        return s.value("sequence", uint64_t{0}) >= ok && s.value("status", "") != "editing";
    }));
    return studio.session();
}

TEST(StudioDesignFile, AChangeOnDiskIsKeptAndThePageOffersAnotherNameOrAReload)
{
    const struct {
        const char *what;
        // Runs while the studio under test is open. The second studio saves Base Size 0 and the
        // first later asks for 1, so the two results differ.
        std::function<void(const TempDir &)> change;
    } rows[] = {
        {"hud set", [](const TempDir &dir) {
             HudRun set = runHud(dir, {"set", "design.hud", "leadValue=7"});
             EXPECT_EQ(set.status, 0) << set.err;
         }},
        {"a second studio", [](const TempDir &dir) {
             StudioProcess second(dir / "design.hud");
             EXPECT_EQ(changeAndOk(second, "0")["status"], "saved");
             EXPECT_EQ(second.stop(), 0);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        dir.write("design.hud", demo());
        StudioProcess studio(dir / "design.hud");
        ASSERT_GT(studio.port(), 0);
        // The change has to come after the studio has its panels. Made earlier, it could be what
        // the studio reads at the start, and there would be no conflict to find.
        ASSERT_TRUE(studio.waitFor([](const nlohmann::json &s) { return s.contains("panels"); }));
        row.change(dir);
        const std::string theirs = TempDir::read(dir / "design.hud");
        // If the change left the bytes as they were, the conflict expected below would mean
        // nothing.
        ASSERT_NE(theirs, demo());

        nlohmann::json s = changeAndOk(studio, "1");
        EXPECT_EQ(s["status"], "conflict");
        EXPECT_NE(s["statusText"].get<std::string>().find(
                      "design.hud was changed on disk since the studio read it: nothing was written"),
                  std::string::npos) << s["statusText"];
        EXPECT_EQ(TempDir::read(dir / "design.hud"), theirs);

        // The steps share one studio and depend on their order. Two refused names leave the result
        // unsaved, mine.hud then takes it, and so again.hud has nothing left to save: it answers
        // "saved" but must create no file. The reload comes last.
        const struct {
            const char *kind, *value, *status, *text;
        } steps[] = {
            {"saveAs", "design.hud", "conflict", "exists; choose a name no file has"},
            {"saveAs", "../out.hud", "conflict", "is not accepted"},
            {"saveAs", "mine.hud", "saved", "Saved the result as mine.hud; design.hud was left"},
            {"saveAs", "again.hud", "saved", "There is no unsaved result"},
            {"reload", "", "reloaded", "Reloaded design.hud from the disk"},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(std::string(step.kind) + " " + step.value);
            const uint64_t n = studio.act({{"kind", step.kind}, {"value", step.value}});
            // The status is read only once the session has reached this step's sequence number;
            // before that it could still be the previous step's answer.
            ASSERT_TRUE(studio.waitFor([&](const nlohmann::json &now) {
                return now.value("sequence", uint64_t{0}) >= n;
            }));
            s = studio.session();
            EXPECT_EQ(s["status"], step.status);
            EXPECT_NE(s["statusText"].get<std::string>().find(step.text), std::string::npos)
                << s["statusText"];
        }
        EXPECT_EQ(TempDir::read(dir / "design.hud"), theirs);
        const std::string mine = TempDir::read(dir / "mine.hud");
        // The full length shows that a whole design was written, and the difference from theirs
        // that it holds this session's result.
        EXPECT_EQ(mine.size(), 4096u);
        EXPECT_NE(mine, theirs);
        EXPECT_FALSE(fs::exists(dir / "again.hud"));
        // This is where "../out.hud" would have landed, outside the test's own folder.
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "out.hud"));
        EXPECT_EQ(studio.stop(), 0);
    }
}

TEST(StudioDesignFile, ADesignReplacedMidSessionLeavesTheStudioAnsweringAndTheSessionSaved)
{
    const struct {
        const char *what;
        // The old file is removed first where a folder or FIFO takes its name, because neither can
        // be created over an existing path. The FIFO has no writer, so a plain blocking open for
        // reading would hang on it.
        std::function<void(const fs::path &)> replace;
        // The large file is still a regular file, so its reason is the ordinary change on disk;
        // the other rows name what has become of the path.
        const char *why;
    } rows[] = {
        {"a folder", [](const fs::path &p) { fs::remove(p); fs::create_directory(p); },
         "design.hud is now a directory"},
        {"a FIFO", [](const fs::path &p) { fs::remove(p); mkfifo(p.c_str(), 0600); },
         "design.hud is now a FIFO"},
        {"a 2 MiB file", [](const fs::path &p) { std::ofstream(p) << std::string(2 << 20, 'x'); },
         "design.hud was changed on disk"},
        {"nothing", [](const fs::path &p) { fs::remove(p); }, "design.hud is gone from the disk"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        dir.write("design.hud", demo());
        StudioProcess studio(dir / "design.hud");
        ASSERT_GT(studio.port(), 0);
        ASSERT_TRUE(studio.waitFor([](const nlohmann::json &s) { return s.contains("panels"); }));
        row.replace(dir / "design.hud");

        nlohmann::json s = changeAndOk(studio, "1");
        EXPECT_EQ(s["status"], "conflict");
        EXPECT_NE(s["statusText"].get<std::string>().find(row.why), std::string::npos) << s["statusText"];
        // The export must carry the new Base Size even though design.hud can't take the result any
        // more.
        auto exported = studio.client().Get(studio.page() + "export");
        // The result is empty when the request fails or times out, so it has to be tested before
        // it is dereferenced.
        ASSERT_TRUE(exported);
        EXPECT_EQ(exported->status, 200);
        EXPECT_NE(exported->body.find("choose \"Base Size :\" 1"), std::string::npos) << exported->body;
        // The new name is in the same folder, and saving there must work whatever now stands at
        // design.hud.
        const uint64_t n = studio.act({{"kind", "saveAs"}, {"value", "mine.hud"}});
        ASSERT_TRUE(studio.waitFor([&](const nlohmann::json &now) { return now.value("sequence", uint64_t{0}) >= n; }));
        EXPECT_EQ(studio.session()["status"], "saved");
        EXPECT_EQ(TempDir::read(dir / "mine.hud").size(), 4096u);
        // And the options open again on the result.
        studio.act({{"kind", "reopen"}});
        // OK closed the main panel, so one panel in the session means that the options have opened
        // again.
        EXPECT_TRUE(studio.waitFor([](const nlohmann::json &now) {
            return now.value("panels", nlohmann::json::array()).size() == 1;
        }));
        EXPECT_EQ(studio.stop(), 0);
    }
}

} // namespace
