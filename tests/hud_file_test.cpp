// "Save HUD" and "Load HUD" through the loaded module's main panel: the
// file is the settings block, failures show their two lines, and a failed
// save leaves the previous file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "panel_fixture.h"

using namespace paneltest;

namespace {

const standin::HostMessage saveFailed = {"Nope - Your save didn't work...",
                                         "(Because you clicked CANCEL? Gulp!)"};
const standin::HostMessage loadFailed = {"Nope - Load didn't work...",
                                         "(Because you clicked CANCEL? Hope so!)"};

// Types name into the file button and operates it, then closes the main
// panel with OK or Cancel; `between` runs after the button, if given.
void useFileButton(PanelFixture &f, HudSettings *s, const char *button, const std::string &name,
                   bool okMain = false, std::function<void(PanelView &)> between = nullptr)
{
    f.answer([=](PanelView &main) {
        PanelControl &c = main.find(button);
        c.setText(name);
        c.operate();
        if (between)
            between(main);
        return okMain;
    });
    f.openOptions(s);
}

// A record whose every field is distinct and whose divisors need no more
// than six digits, so that it survives the text record exactly.
void fillStorable(HudSettings *s, int32_t base)
{
    fillDistinct(s, base);
    s->radarRange = 2.5;
    s->meterDivide[0] = 1e-05;
    s->meterDivide[1] = 123456;
    s->meterDivide[2] = -1.5e+06;
    s->coordDivide = 0.125;
    for (int i = 0; i < HUD_ITEMS; ++i)
        s->blinkPhase[i] = i % 2 ? 1 : -1;
}

struct HudFile : ::testing::Test {
    TempDir dir;
    PanelFixture f;
    HudSettings *s = f.create();
    HudSettings before{};

    void SetUp() override
    {
        fillStorable(s, 200);
        before = *s;
    }
    void TearDown() override { expectNoFaults(f.panels); }

    // A design unlike `before`, saved through "Save HUD" of another instance.
    HudSettings saveDesign(const std::string &name)
    {
        HudSettings designed;
        fillStorable(&designed, 9000);
        HudSettings *source = f.create();
        std::memcpy(source, &designed, sizeof designed);
        useFileButton(f, source, "Save HUD", name);
        return designed;
    }
};

TEST_F(HudFile, EmptyNameOnSaveShowsTheSaveMessageAndWritesNothing)
{
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir.path()); // where a bare temporary name would land
    useFileButton(f, s, "Save HUD", "");
    std::filesystem::current_path(was);
    EXPECT_EQ(f.messages(), std::vector<standin::HostMessage>{saveFailed});
    EXPECT_TRUE(dir.list().empty());
    EXPECT_TRUE(sameRecord(before, *s));
}

TEST_F(HudFile, NamesThatCannotBeOpenedShowTheirMessageAndChangeNothing)
{
    std::filesystem::create_directory(dir / "folder");
    const struct {
        const char *button;
        std::string name;
        standin::HostMessage message;
    } rows[] = {
        {"Load HUD", "", loadFailed},
        {"Load HUD", dir / "missing.hud", loadFailed},
        {"Load HUD", dir / "folder", loadFailed},
        {"Save HUD", dir / "no/such/dir.hud", saveFailed},
        {"Save HUD", dir / "folder", saveFailed},
        {"Save HUD", dir / "folder/", saveFailed},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.button) + " \"" + row.name + "\"");
        f.host.clearMessages();
        useFileButton(f, s, row.button, row.name);
        EXPECT_EQ(f.messages(), std::vector<standin::HostMessage>{row.message});
        EXPECT_TRUE(sameRecord(before, *s));
        EXPECT_EQ(dir.list(), std::vector<std::string>{"folder"});
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder"));
    }
}

TEST_F(HudFile, TheFileIsTheBlockThatSaveHandsTheHost)
{
    const std::string name = dir / "design.hud";
    useFileButton(f, s, "Save HUD", name);
    EXPECT_TRUE(f.messages().empty());
    std::string file = TempDir::read(name);
    EXPECT_EQ(file.size(), 4096u);
    EXPECT_EQ(file, f.instance(0).save());
    EXPECT_EQ(dir.list(), std::vector<std::string>{"design.hud"}); // no temporary left
}

TEST_F(HudFile, SaveThenLoadOnAnotherInstanceGivesTheSameRecordButThePhases)
{
    const std::string name = dir / "design.hud";
    useFileButton(f, s, "Save HUD", name);

    HudSettings *other = f.create();
    HudSettings expected = *s;
    for (int i = 0; i < HUD_ITEMS; ++i)
        expected.blinkPhase[i] = other->blinkPhase[i]; // never stored
    useFileButton(f, other, "Load HUD", name);
    EXPECT_TRUE(f.messages().empty());
    EXPECT_TRUE(sameRecord(expected, *other));
    EXPECT_TRUE(sameRecord(before, *s)); // saving changed nothing
}

TEST_F(HudFile, DivisorsTravelToSixSignificantDigits)
{
    s->radarRange = 1.2345678;
    s->coordDivide = 1500000;
    const std::string name = dir / "design.hud";
    useFileButton(f, s, "Save HUD", name);
    HudSettings *other = f.create();
    useFileButton(f, other, "Load HUD", name);
    EXPECT_EQ(other->radarRange, 1.23457);
    EXPECT_EQ(other->coordDivide, 1500000.0);
}

TEST_F(HudFile, SaveReplacesAnExistingFileWhole)
{
    const std::string name = dir / "design.hud";
    writeBytes(name, std::string(9000, 'x'));
    useFileButton(f, s, "Save HUD", name);
    EXPECT_EQ(TempDir::read(name), f.instance(0).save());
    EXPECT_EQ(dir.list(), std::vector<std::string>{"design.hud"});
}

TEST_F(HudFile, AZeroByteFileSetsOnlyTheLeadValue)
{
    const std::string name = dir / "empty.hud";
    writeBytes(name, "");
    HudSettings expected = before;
    expected.leadValue = 0;
    useFileButton(f, s, "Load HUD", name);
    EXPECT_TRUE(f.messages().empty());
    EXPECT_TRUE(sameRecord(expected, *s));
}

TEST_F(HudFile, OnlyTheFirst4096BytesAreRead)
{
    // Blanks up to the end of the block: a reader that looked further would
    // find the values after it.
    const std::string name = dir / "long.hud";
    writeBytes(name, "7" + std::string(4095, ' ') + "1 2 3 4 5");
    HudSettings expected = before;
    expected.leadValue = 7;
    useFileButton(f, s, "Load HUD", name);
    EXPECT_TRUE(sameRecord(expected, *s));
}

TEST_F(HudFile, ANameLongerThan127CharactersArrivesCut)
{
    std::string name = dir / "";
    name += std::string(200 - name.size(), 'n');
    std::string cut = name.substr(0, 127);
    useFileButton(f, s, "Save HUD", name);
    EXPECT_TRUE(f.messages().empty());
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_EQ(TempDir::read(cut), f.instance(0).save());
}

TEST_F(HudFile, LoadThenOkKeepsTheMainPanelsOwnValues)
{
    const std::string name = dir / "design.hud";
    const HudSettings designed = saveDesign(name);
    // The main panel showed `before`'s eight values and was not refreshed.
    HudSettings expected = designed;
    for (int i = 0; i < HUD_ITEMS; ++i)
        expected.blinkPhase[i] = before.blinkPhase[i];
    expected.pixelExpand = before.pixelExpand;
    expected.digitSize = before.digitSize;
    expected.hudToAlpha = before.hudToAlpha;
    expected.baseSize = before.baseSize;
    expected.horizonItem = before.horizonItem;
    expected.horizonType = before.horizonType;
    expected.horizonHeight = before.horizonHeight;
    expected.horizonWidth = before.horizonWidth;
    useFileButton(f, s, "Load HUD", name, true);
    EXPECT_TRUE(sameRecord(expected, *s));
}

TEST_F(HudFile, LoadThenCancelKeepsTheLoadedValues)
{
    const std::string name = dir / "design.hud";
    const HudSettings designed = saveDesign(name);
    HudSettings expected = designed;
    for (int i = 0; i < HUD_ITEMS; ++i)
        expected.blinkPhase[i] = before.blinkPhase[i];
    useFileButton(f, s, "Load HUD", name, false, [](PanelView &main) {
        main.find("Horizon Width :").setInt(-1); // unconfirmed, so never written
    });
    EXPECT_TRUE(sameRecord(expected, *s));
}

TEST_F(HudFile, SaveHoldsSubPanelValuesButNotUnconfirmedMainPanelValues)
{
    const std::string name = dir / "design.hud";
    f.answer([&](PanelView &main) {
        main.find("Horizon Height :").setInt(1234);
        PanelControl &launcher = main.find("Static Items :");
        launcher.setInt(3); // Crosses
        launcher.operate();
        PanelControl &save = main.find("Save HUD");
        save.setText(name);
        save.operate();
        return false;
    });
    f.answer([](PanelView &crosses) {
        crosses.findAll("H :")[1]->setInt(-8);
        return true;
    });
    f.openOptions(s);

    HudSettings *other = f.create();
    useFileButton(f, other, "Load HUD", name);
    EXPECT_EQ(other->cross[1].h, -8);
    EXPECT_EQ(other->horizonHeight, before.horizonHeight);
}

// Runs body in a child process whose files may not grow past limit bytes
// (SIGXFSZ ignored, so a write fails instead of killing it); the child's
// exit code is body's result.
int inChildWithFileSizeLimit(rlim_t limit, const std::function<int()> &body)
{
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(HudFile, AFailingWriteIsReportedAndTheOldFileStays)
{
    const std::string name = dir / "design.hud";
    const std::string old = "the previous design";
    writeBytes(name, old);
    for (rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(4095)}) {
        SCOPED_TRACE(limit);
        int result = inChildWithFileSizeLimit(limit, [&] {
            useFileButton(f, s, "Save HUD", name);
            return f.messages() == std::vector<standin::HostMessage>{saveFailed} ? 0 : 1;
        });
        EXPECT_EQ(result, 0) << "the child saw no save failure";
        EXPECT_EQ(TempDir::read(name), old);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"design.hud"}); // the temporary is gone
    }
}

} // namespace
