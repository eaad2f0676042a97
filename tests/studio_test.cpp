// The design studio: file names kept inside the design's folder, the
// browser driver playing the page's actions on the loaded module's panels
// as script lines, a real `hud studio` process behind its token, Host and
// Origin checks and ending when its page has gone, and the preview worker
// rendering what `hud render` renders.
#include <gtest/gtest.h>

#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <thread>
#include <sstream>

#include "cli_support.h"
#include "studio_process.h"
#include "temp_dir.h"
#include "standin/core/filter_instance.h"
#include "standin/panels/edit_session.h"
#include "standin/studio/browser_driver.h"
#include "standin/studio/design_folder.h"
#include "standin/studio/preview_worker.h"
#include "test_support.h"


namespace {

namespace fs = std::filesystem;
using standin::PageAction;

TEST(StudioFileNames, StayInsideTheDesignFolder)
{
    const fs::path folder = "/designs/here";
    const struct {
        const char *typed;
        const char *resolved; // nullptr: refused
        const char *why;
    } rows[] = {
        {"boxes.hud", "/designs/here/boxes.hud", ""},
        {"sub/boxes.hud", "/designs/here/sub/boxes.hud", ""},
        {"./boxes.hud", "/designs/here/./boxes.hud", ""},
        {"", "", ""}, // a cancelled picker stays empty
        {"../boxes.hud", nullptr, "\"..\" is not accepted"},
        {"sub/../../boxes.hud", nullptr, "\"..\" is not accepted"},
        {"..", nullptr, "\"..\" is not accepted"},
        {"/etc/passwd", nullptr, "an absolute name is not accepted"},
        {"a\nb.hud", nullptr, "control characters"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        std::string why;
        auto path = standin::resolveInFolder(folder, row.typed, &why);
        if (row.resolved) {
            ASSERT_TRUE(path.has_value()) << why;
            EXPECT_EQ(path->string(), row.resolved);
        } else {
            EXPECT_FALSE(path.has_value());
            EXPECT_NE(why.find(row.why), std::string::npos) << why;
            EXPECT_EQ(why.rfind("refused ", 0), 0u) << why;
        }
    }
}

TEST(StudioFileNames, ALinkOutOfTheFolderIsRefused)
{
    TempDir dir;
    fs::create_directories(dir / "designs" / "inside");
    fs::create_directory_symlink(dir.path(), dir / "designs" / "out");
    fs::create_directory_symlink(dir / "designs" / "inside", dir / "designs" / "in");
    const fs::path folder = dir / "designs";
    std::string why;
    EXPECT_FALSE(standin::resolveInFolder(folder, "out/x.hud", &why).has_value());
    EXPECT_NE(why.find("a link leads out of the design's folder"), std::string::npos) << why;
    auto inside = standin::resolveInFolder(folder, "in/x.hud", &why);
    ASSERT_TRUE(inside.has_value()) << why;
    EXPECT_EQ(*inside, folder / "in/x.hud");
}

constexpr const char *mainTitle = "Kelvra Head-Up-Display (v2.5)";

PageAction edit(std::size_t depth, const char *title, std::size_t control, std::string value)
{
    PageAction a;
    a.kind = PageAction::Kind::Edit;
    a.depth = depth;
    a.title = title;
    a.control = control;
    a.value = std::move(value);
    return a;
}

PageAction closing(std::size_t depth, const char *title, bool ok)
{
    PageAction a;
    a.kind = ok ? PageAction::Kind::Ok : PageAction::Kind::Cancel;
    a.depth = depth;
    a.title = title;
    return a;
}

PageAction reopenWhileOpen()
{
    PageAction a;
    a.kind = PageAction::Kind::Reopen;
    return a;
}

// Plays the queued actions through one opening of the options on a fresh
// instance, as the studio does; they must close the main panel. The
// instance's saved block comes back.
struct DriverRun {
    TempDir dir;
    standin::ChangeSignal signal;
    standin::SessionChannel channel{signal};
    std::vector<nlohmann::json> published;

    std::string play(const std::vector<PageAction> &actions)
    {
        for (const PageAction &a : actions)
            channel.post(a);
        standin::Host host(testsupport::quietHost());
        standin::FilterInstance instance(host);
        standin::FileStage stage;
        standin::BrowserDriver driver(channel, host, dir.path(), stage);
        driver.onChange([&] { published.push_back(driver.describe()); });
        driver.beginActivation();
        standin::PanelHost panels(driver, {{7, "Plane"}});
        host.provide(standin::kPanelServices, panels.services());
        EXPECT_EQ(host.activate(standin::kInterfaceClass, MODULE_INTERFACE_VERSION, instance.raw()), 0);
        host.provide(standin::kPanelServices, nullptr);
        lines = driver.lines();
        closedOk = driver.mainClosedOk();
        openedFirst = driver.mainTitle();
        EXPECT_TRUE(panels.faults().empty());
        return instance.save();
    }

    std::vector<std::string> lines;
    bool closedOk = false;
    std::string openedFirst;
};

TEST(StudioDriver, PlaysThePageAsScriptLinesThatReplayToTheSameBlock)
{
    DriverRun run;
    std::string block = run.play({
        edit(0, mainTitle, 2, "1"), // "Static Items :" -> Boxes
        edit(1, "H.U.D Boxes", 1, "on"),
        edit(1, "H.U.D Boxes", 2, "20"),
        edit(1, "H.U.D Boxes", 2, "x20"),        // not an integer: refused, not played
        edit(1, "H.U.D Boxes", 3, "2147483648"), // beyond 32 bits: refused
        edit(1, mainTitle, 3, "5"),              // not the panel on top: refused
        edit(1, "H.U.D Boxes", 3, "-30"),
        edit(1, "H.U.D Boxes", 0, "255,0,7"),
        closing(1, "H.U.D Boxes", true),
        edit(0, mainTitle, 8, "../out.hud"), // leaves the folder: refused
        edit(0, mainTitle, 11, "2"),         // "Base Size :" Medium
        edit(0, mainTitle, 4, "99"),         // "Horizon Control :": no such object, refused
        edit(0, mainTitle, 4, "7"),          // the scene's plane
        closing(0, mainTitle, true),
    });
    const std::vector<std::string> expected = {
        "panel \"Kelvra Head-Up-Display (v2.5)\"",
        "choose \"Static Items :\" 1",
        "  panel \"H.U.D Boxes\"",
        "  set \"Box 1\" on",
        "  set \"X :\"#1 20",
        "  set \"Y :\"#1 -30",
        "  set \"Boxes RGB :\" 255,0,7",
        "  ok",
        "choose \"Base Size :\" 2",
        "set \"Horizon Control :\" 7",
        "ok",
    };
    EXPECT_EQ(run.lines, expected);
    EXPECT_TRUE(run.closedOk);
    EXPECT_EQ(run.openedFirst, mainTitle) << "the main panel's, though a sub-panel opened after it";
    EXPECT_FALSE(fs::exists(run.dir / "out.hud"));

    // Every refusal reached the page as a message.
    ASSERT_FALSE(run.published.empty());
    std::string messages = run.published.back()["messages"].dump();
    for (const char *part : {"x20", "2147483648", "not the one on top", "..\\\" is not accepted",
                             "99\\\" is not an object it lists"})
        EXPECT_NE(messages.find(part), std::string::npos) << part << " in " << messages;

    // The same lines through `hud edit` give the same block.
    std::string script;
    for (const std::string &line : run.lines)
        script += line + "\n";
    fs::path scriptFile = run.dir.write("session.txt", script);
    standin::EditOptions o;
    o.design = run.dir / "replayed.hud";
    o.script = scriptFile;
    o.scene = run.dir.write("scene.json", R"({"items": [{"id": 7, "type": "object", "name": "Plane"}]})");
    std::ostringstream out;
    standin::runEdit(o, out);
    EXPECT_EQ(TempDir::read(o.design), block);
}

TEST(StudioDriver, SaveHudWritesOnlyInsideTheFolder)
{
    DriverRun run;
    run.play({
        edit(0, mainTitle, 8, "kept.hud"),   // "Save HUD"
        edit(0, mainTitle, 9, "absent.hud"), // "Load HUD" of nothing: the module says so
        reopenWhileOpen(),                   // the page shown as it stands, past the burst
        closing(0, mainTitle, false),
    });
    EXPECT_EQ(TempDir::read(run.dir / "kept.hud").size(), 4096u);
    EXPECT_FALSE(run.closedOk);
    // The page shows the names as typed, not where the host staged them.
    const nlohmann::json &main = run.published[run.published.size() - 2]["panels"][0]["controls"];
    EXPECT_EQ(main[8]["value"], "kept.hud");
    EXPECT_EQ(main[9]["value"], "absent.hud");
    std::string messages = run.published.back()["messages"].dump();
    EXPECT_NE(messages.find("Nope - Load didn't work..."), std::string::npos) << messages;
}

// IPv4 addresses of this machine that are not loopback ones.
std::vector<std::string> otherAddresses()
{
    std::vector<std::string> found;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN];
        auto *in = reinterpret_cast<sockaddr_in *>(a->ifa_addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        if (std::string(text).rfind("127.", 0) != 0)
            found.push_back(text);
    }
    freeifaddrs(list);
    return found;
}

TEST(StudioServer, RefusesWhatDoesNotCarryTheTokenHostAndOrigin)
{
    TempDir dir;
    StudioProcess studio(dir / "design.hud");
    ASSERT_GT(studio.port(), 0);
    httplib::Client client("127.0.0.1", studio.port());
    client.set_connection_timeout(std::chrono::seconds(5));
    const std::string page = "/" + studio.token() + "/";
    std::string wrong = studio.token();
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';

    const struct {
        const char *what;
        std::string path;
        httplib::Headers headers;
        int status;
    } rows[] = {
        {"the page", page, {}, 200},
        {"the session", page + "session", {}, 200},
        {"its own origin", page, {{"Origin", "http://" + studio.host()}}, 200},
        {"no token", "/", {}, 403},
        {"no token, a file", "/studio.js", {}, 403},
        {"a wrong token", "/" + wrong + "/", {}, 403},
        {"a token cut short", page.substr(0, page.size() - 2) + "/", {}, 403},
        {"the token as a query", "/?t=" + studio.token(), {}, 403},
        {"a foreign Host", page, {{"Host", "attacker.example:" + std::to_string(studio.port())}}, 403},
        {"localhost as Host", page, {{"Host", "localhost:" + std::to_string(studio.port())}}, 200},
        {"localhost, another port", page, {{"Host", "localhost:1"}}, 403},
        {"another port as Host", page, {{"Host", "127.0.0.1:1"}}, 403},
        {"a foreign Origin", page, {{"Origin", "http://attacker.example"}}, 403},
        {"a foreign Origin, action", page + "session", {{"Origin", "null"}}, 403},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        auto result = client.Get(row.path, row.headers);
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, row.status);
    }

    // An action from another site is refused before it is queued: once a
    // harmless action of the page's own behind it has been played, the main
    // panel is still the only one open.
    auto session = [&] {
        auto got = client.Get(page + "session");
        return got ? nlohmann::json::parse(got->body) : nlohmann::json::object();
    };
    auto waitFor = [&](const std::function<bool(const nlohmann::json &)> &done) {
        for (int i = 0; i < 500 && !done(session()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done(session());
    };
    ASSERT_TRUE(waitFor([](const nlohmann::json &s) { return s.value("panels", nlohmann::json::array()).size() == 1; }));
    auto foreign = client.Post(page + "action", {{"Origin", "http://attacker.example"}},
                               R"json({"kind":"edit","depth":0,"title":"Kelvra Head-Up-Display (v2.5)","control":2,"value":"1"})json",
                               "application/json");
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    auto own = client.Post(page + "action", {{"Origin", "http://" + studio.host()}},
                           R"json({"kind":"reopen"})json", "application/json");
    ASSERT_TRUE(own);
    ASSERT_EQ(own->status, 200);
    const uint64_t played = nlohmann::json::parse(own->body)["sequence"].get<uint64_t>();
    EXPECT_EQ(played, 1u); // the refused one never had a number
    ASSERT_TRUE(waitFor([&](const nlohmann::json &s) { return s.value("sequence", uint64_t{0}) >= played; }));
    EXPECT_EQ(session()["panels"].size(), 1u);

    // Nothing answers on any address but 127.0.0.1.
    std::vector<std::string> others = otherAddresses();
    others.push_back("127.0.0.2");
    for (const std::string &address : others) {
        SCOPED_TRACE(address);
        httplib::Client elsewhere(address, studio.port());
        elsewhere.set_connection_timeout(std::chrono::seconds(2));
        auto result = elsewhere.Get(page);
        EXPECT_FALSE(result);
    }

    EXPECT_EQ(studio.stop(), 0);
    EXPECT_FALSE(fs::exists(dir / "design.hud")); // ended mid-edit: nothing written
}

TEST(StudioServer, EndsWhenTheLastPageHasGoneAndWritesNothing)
{
    TempDir dir;
    StudioProcess studio(dir / "design.hud");
    ASSERT_GT(studio.port(), 0);
    httplib::Client client("127.0.0.1", studio.port());
    // A page's event stream: the first event, then the page goes away.
    auto result = client.Get("/" + studio.token() + "/events",
                             [](const char *, size_t) { return false; });
    EXPECT_FALSE(result); // the reader ended it
    EXPECT_EQ(studio.exitWithin(std::chrono::seconds(30)), 0);
    EXPECT_FALSE(fs::exists(dir / "design.hud"));
}

// What `hud render` makes of a design at one frame over black (or its
// overlay), caught up from frame 0.
std::vector<uint8_t> rendered(const TempDir &dir, const std::string &design, int32_t frame,
                              bool overlay = false)
{
    HudRun run = runHud(dir, {"render", "--quiet", overlay ? "--overlay" : "--over-black",
                              "--design", design, "--scene",
                              HUD_EXAMPLES_DIR "/demo-scene.json", "--size", "160x120",
                              "--frames", std::to_string(frame), "--sequence-start", "0",
                              "--out", "-", "--module", HUD_MODULE_PATH});
    EXPECT_EQ(run.status, 0) << run.err;
    return {run.out.begin(), run.out.end()};
}

TEST(StudioPreview, RendersTheReplayedSessionAsHudRenderDoesTheSavedDesign)
{
    TempDir dir;
    const std::string original = TempDir::read(HUD_EXAMPLES_DIR "/demo.hud");
    // The session so far, with OK for the two panels still open.
    const std::string session = "panel \"Kelvra Head-Up-Display (v2.5)\"\n"
                                "choose \"Static Items :\" 1\n"
                                "  panel \"H.U.D Boxes\"\n"
                                "  set \"Box 4\" on\n"
                                "  set \"X :\"#4 60\n"
                                "  set \"W :\"#4 -30\n"
                                "  set \"H :\"#4 40\n"
                                "  ok\n"
                                "ok\n";
    dir.write("demo.hud", original);
    dir.write("edited.hud", original);
    dir.write("session.txt", session);
    HudRun edit = runHud(dir, {"edit", "edited.hud", "--script", "session.txt", "--module",
                               HUD_MODULE_PATH});
    ASSERT_EQ(edit.status, 0) << edit.err;

    // The rows below tell these apart: the edit shows, the blinkers move.
    ASSERT_NE(rendered(dir, "edited.hud", 0), rendered(dir, "demo.hud", 0));
    ASSERT_NE(rendered(dir, "demo.hud", 37), rendered(dir, "demo.hud", 0));

    // A black still under the preview, as --over-black gives hud render
    // (without --in the preview lies over the demo footage).
    ASSERT_EQ(runHud(dir, {"new", "blank.hud"}).status, 0);
    HudRun black = runHud(dir, {"render", "--quiet", "--over-black", "--design", "blank.hud", "--size",
                                "160x120", "--out", "black.png", "--module", HUD_MODULE_PATH});
    ASSERT_EQ(black.status, 0) << black.err;

    standin::PreviewSetup setup;
    setup.modulePath = HUD_MODULE_PATH;
    setup.scene = HUD_EXAMPLES_DIR "/demo-scene.json";
    setup.in = (dir / "black.png").string();
    setup.width = 160;
    setup.height = 120;
    setup.sequenceStart = 0;
    setup.folder = dir.path();
    standin::PreviewProcess worker(HUD_BINARY, standin::previewArguments(setup));

    const struct {
        const char *what;
        std::string script;
        const char *design; // what hud render gets; nullptr: an error
        int32_t frame;
        bool overlay = false; // "Show alpha": the HUD alone with its alpha
    } rows[] = {
        {"the design alone", "", "demo.hud", 0},
        {"the design, blinkers caught up", "", "demo.hud", 37},
        {"the session replayed", session, "edited.hud", 0},
        {"the session at a later frame", session, "edited.hud", 61},
        {"a session that does not match", "panel \"Nothing\"\nok\n", nullptr, 0},
        {"and the worker goes on", session, "edited.hud", 5},
        {"the overlay of the design", "", "demo.hud", 37, true},
        {"the overlay of the session", session, "edited.hud", 61, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        standin::PreviewImage image =
            worker.render({original, row.script, row.frame, row.overlay});
        if (!row.design) {
            EXPECT_NE(image.error.find("\"Nothing\""), std::string::npos) << image.error;
            EXPECT_TRUE(image.rgba().empty());
            continue;
        }
        EXPECT_EQ(image.error, "");
        EXPECT_EQ(image.width, 160);
        EXPECT_EQ(image.height, 120);
        EXPECT_EQ(image.rgba(), rendered(dir, row.design, row.frame, row.overlay));
    }
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"black.png", "blank.hud", "demo.hud",
                                                    "edited.hud", "session.txt"}));
}

} // namespace
