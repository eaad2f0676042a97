// Loading a module, its descriptor checks, servers and activation through
// the host's own lookup.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/hud_settings.h"
#include "standin/core/standin.h"
#include "tests/temp_dir.h"
#include "tests/test_support.h"

using standin::FilterInstance;
using standin::Frame;
using standin::Host;
using standin::HostError;
using testsupport::quietHost;

namespace {

// Tries to load the module and returns the host's error text, or an empty string on success. The
// host lives only inside the try block, so the module is released again before the caller sees the
// result.
std::string loadError(const std::string &path)
{
    try {
        Host host(quietHost({}, path));
    } catch (const HostError &e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(HostModule, LoadsTheBuiltModuleByDefault)
{
    // No arguments here, unlike the other tests, so that the host's own default path is what gets
    // checked.
    Host host;
    EXPECT_EQ(host.module().path(), HUD_MODULE_PATH);
    EXPECT_EQ(host.module().descriptor().sysSync, 0x04121994u);
}

TEST(HostModule, DescriptorFaultsAreReportedWithTheFile)
{
    // Each message must hold both the path and the specific fault. The first sync word is the
    // expected one with its two 16-bit halves swapped.
    struct Row {
        const char *path;
        const char *expected;
    } rows[] = {
        {HUD_FAKE_MODULE_bad_sync, ": sync word 0x19940412, expected 0x04121994"},
        {HUD_FAKE_MODULE_bad_version, ": interface version 3, expected 2"},
        {HUD_FAKE_MODULE_no_descriptor, ": it exports no _mod_descrip"},
        {HUD_FAKE_MODULE_null_token, " refused to start"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        std::string message = loadError(row.path);
        EXPECT_NE(message.find(row.path), std::string::npos) << message;
        EXPECT_NE(message.find(row.expected), std::string::npos) << message;
        // A second try must give the same text. If the first had left the file registered, this
        // one would report that it is already loaded.
        EXPECT_EQ(loadError(row.path), message) << "a refused host keeps nothing of the module";
    }
}

TEST(HostModule, MissingFileNamesTheFileAndTheReason)
{
    std::string message = loadError("no-such-dir/kelvra_hud.so");
    // The prefix must stand at the very start; the system's own reason follows it.
    EXPECT_EQ(message.rfind("cannot load module no-such-dir/kelvra_hud.so: ", 0), 0u) << message;
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
}

TEST(HostModule, OneHostPerModuleFileAtATime)
{
    {
        // The inner block ends this host's life before the last check, which shows that the file
        // can then be loaded again.
        Host first(quietHost());
        const std::string message = loadError(HUD_MODULE_PATH);
        EXPECT_NE(message.find("already loaded by another host"), std::string::npos) << message;
        FilterInstance hud(first);
        Frame frame(2, 2);
        // A 2 by 2 frame has four pixels, each written once.
        EXPECT_EQ(hud.process(frame, 0, 0.0).setRgbCalls, 4)
            << "a refused host leaves the first one working";
    }
    EXPECT_EQ(loadError(HUD_MODULE_PATH), "");
}

TEST(HostModule, CopiesOfTheModuleFileWorkAtOnceOnTheirOwnThreads)
{
    // Declared before the hosts, so it is destroyed after them and the copied files outlast the
    // modules loaded from them.
    TempDir dir;
    std::vector<std::unique_ptr<Host>> hosts;
    for (int i = 0; i < 3; ++i) {
        // The dynamic loader gives one shared image for repeated loads of the same file. Separate
        // copies give each host its own module with its own static data.
        const auto copy = dir / ("copy" + std::to_string(i) + ".so");
        std::filesystem::copy_file(HUD_MODULE_PATH, copy);
        hosts.push_back(std::make_unique<Host>(quietHost({}, copy.string())));
        // The item's X is 0, 1 or 2 depending on the copy, which is the only difference between
        // the scenes.
        hosts.back()->scene().items.push_back(
            {7, standin::ItemType::Object, "Probe", {{0, {1.0 * i, 0, 0}}}, {}, {}});
    }
    // Each host answers its own module's queries: the read-out of item 7's
    // X differs per copy, and every copy's frames match a lone render.
    auto design = [](FilterInstance &hud) {
        HudSettings &s = *static_cast<HudSettings *>(hud.raw());
        // Item 7 is the probe placed in each scene. Just one coordinate is switched on, which
        // accounts for the single item query expected per frame.
        s.coordItem = 7;
        s.coordOn[0] = 1;
        s.coordX[0] = 10;
        s.coordY[0] = 10;
        s.blinkerOn[0] = 1;
        s.blinker[0] = {100, 100, 40, 1};
    };
    auto render = [&](Host &host, std::vector<Frame> &frames) {
        // Every run starts with a new instance, so the later lone run begins from the same state
        // as the threaded one.
        FilterInstance hud(host);
        design(hud);
        for (int32_t n = 0; n < 12; ++n) {
            Frame frame(160, 120);
            const standin::ProcessReport r = hud.process(frame, n, n / 30.0);
            EXPECT_EQ(r.itemQueries.size(), 1u);
            frames.push_back(std::move(frame));
        }
    };
    // Sized before any thread starts and never resized, so each thread can fill its own element
    // without a lock.
    std::vector<std::vector<Frame>> together(hosts.size());
    {
        std::vector<std::thread> threads;
        // The index is captured by value because the loop variable changes while the threads run.
        for (size_t i = 0; i < hosts.size(); ++i)
            threads.emplace_back([&, i] { render(*hosts[i], together[i]); });
        for (std::thread &t : threads)
            t.join();
    }
    for (size_t i = 0; i < hosts.size(); ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        std::vector<Frame> alone;
        render(*hosts[i], alone);
        EXPECT_EQ(together[i], alone);
        // Copy 0 is the reference, so it isn't compared with itself.
        if (i > 0) {
            EXPECT_NE(together[i], together[0]) << "a copy answered from another host's scene";
        }
    }
}

TEST(HostModule, FindsServersByClassName)
{
    Host host(quietHost());
    const ServerRecord *filter = host.findServer("ImageFilterHandler");
    const ServerRecord *panel = host.findServer("ImageFilterInterface");
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(filter->name, "Kelvra_HUDBETA");
    EXPECT_STREQ(panel->name, "Kelvra_HUDBETA");
    EXPECT_NE(filter, panel);
    // "ImageFilter" begins both real class names, so this shows that the match is on the full
    // name.
    EXPECT_EQ(host.findServer("ImageFilter"), nullptr);
    EXPECT_EQ(host.findServer(""), nullptr);
    FilterHandler table{};
    // An unknown class throws instead of returning a result code, so it can't be mistaken for a
    // server's own refusal.
    EXPECT_THROW(host.activate("NoSuchClass", 2, &table), HostError);
}

TEST(HostModule, FilterActivationResultsWithMissingServices)
{
    // Result 1 means an unsupported version and 2 a missing service. Services come first: version
    // 3 without the item info gives 2, not 1. Missing messages end the lookups at once, and
    // withholding the panel services changes nothing because the filter never asks for them.
    struct Row {
        std::vector<std::string> withheld;
        int32_t version;
        int32_t result;
        std::vector<std::string> lookedUp;
    } rows[] = {
        {{}, 2, 0, {"Info Messages", "LW Item Info"}},
        {{}, 3, 1, {"Info Messages", "LW Item Info"}},
        {{"Info Messages"}, 2, 2, {"Info Messages"}},
        {{"LW Item Info"}, 2, 2, {"Info Messages", "LW Item Info"}},
        {{"LW Item Info"}, 3, 2, {"Info Messages", "LW Item Info"}},
        {{"LWPanelServices"}, 2, 0, {"Info Messages", "LW Item Info"}},
    };
    for (const Row &row : rows) {
        std::string trace = "version " + std::to_string(row.version) + ", withheld:";
        for (const auto &w : row.withheld)
            trace += " " + w;
        SCOPED_TRACE(trace);
        Host host(quietHost(row.withheld));
        // Zeroed so that a refused activation can be seen to leave the table unfilled.
        FilterHandler table{};
        EXPECT_EQ(host.activate("ImageFilterHandler", row.version, &table), row.result);
        EXPECT_EQ(host.lookups(), row.lookedUp);
        EXPECT_EQ(table.create != nullptr, row.result == 0) << "filled on success only";
        EXPECT_EQ(table.description != nullptr, row.result == 0);
    }
}

TEST(HostModule, FilterIsActivatedOnceOnFirstUse)
{
    Host host(quietHost());
    const FilterHandler &a = host.filter();
    const FilterHandler &b = host.filter();
    EXPECT_EQ(&a, &b);
    // One activation makes two lookups; a second activation would have made four.
    EXPECT_EQ(host.lookups().size(), 2u);
    EXPECT_NE(a.process, nullptr);
}

TEST(HostModule, FailedFilterActivationThrowsWithTheResult)
{
    Host host(quietHost({"LW Item Info"}));
    try {
        // Activation happens in this call, not in the constructor, so the host above is built
        // without error although a service is withheld.
        host.filter();
        FAIL() << "no error";
    } catch (const HostError &e) {
        EXPECT_STREQ(e.what(),
                     "the module's ImageFilterHandler server did not activate (result 2)");
    }
}

TEST(HostModule, LookupAnswersProvidedWithheldAndUnknownNames)
{
    int probe = 0, other = 0;
    Host host(quietHost({"Hidden"}, HUD_FAKE_MODULE_good));
    host.provide("Probe Service", &probe);
    // Provided and withheld under the same name, to see which one wins.
    host.provide("Hidden", &other);

    void *out[2] = {nullptr, nullptr};
    int data = 0;
    EXPECT_EQ(host.activate("ProbeClass", 7, out, &data), 7) << "the version reaches the server";
    EXPECT_EQ(out[0], &probe) << "a provided record is what the module gets";
    EXPECT_EQ(out[1], &data) << "the server data reaches the server";

    EXPECT_EQ(host.lookup("Hidden"), nullptr) << "withheld wins over provided";
    EXPECT_EQ(host.lookup("Nothing"), nullptr);
    EXPECT_NE(host.lookup("Info Messages"), nullptr);
    EXPECT_NE(host.lookup("LW Item Info"), nullptr);
    EXPECT_EQ(host.lookup("LWPanelServices"), nullptr) << "not provided by the core itself";

    // Providing null removes the earlier record. The slot still holds the probe's address from the
    // first activation, so finding null there proves the server looked it up again.
    host.provide("Probe Service", nullptr);
    EXPECT_EQ(host.activate("ProbeClass", 2, out), 2);
    EXPECT_EQ(out[0], nullptr) << "a withdrawn record is gone";
    // One entry per activation: the test's own direct lookup calls in between aren't logged.
    EXPECT_EQ(host.lookups(), (std::vector<std::string>{"Probe Service", "Probe Service"}));
}

TEST(HostModule, ServerWithoutActivationIsRefused)
{
    Host host(quietHost({}, HUD_FAKE_MODULE_good));
    // The class is found, so the exception below can't be the one for an unknown class name.
    ASSERT_NE(host.findServer("OtherClass"), nullptr);
    void *out[2] = {};
    EXPECT_THROW(host.activate("OtherClass", 2, out), HostError);
}
