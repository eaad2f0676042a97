// The plane-failure path of the render pass, driven through the allocation
// seam (each of the three planes fails in turn) and, through the loaded
// module, by a frame beyond the supported size.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "render/hud_canvas.h"
#include "render/render_pass.h"
#include "shell/hud_settings.h"
#include "shell/module_state.h"
#include "standin/core/standin.h"
#include "tests/test_support.h"

namespace {

std::vector<std::string> messages;
int allocations = 0;
int failAt = 0;
int pixelWrites = 0;
uint8_t row[4] = {9, 9, 9, 9};

void recordError(const char *a, const char *b)
{
    messages.push_back(std::string(a) + "|" + b);
}

void *failingAlloc(size_t bytes)
{
    if (++allocations == failAt)
        return nullptr;
    return calloc(bytes, 1); // the render pass frees it; LeakSanitizer checks that
}

uint8_t *readLine(int32_t, int32_t) { return row; }
void setRgb(int32_t, int32_t, const uint8_t *) { ++pixelWrites; }
void setAlpha(int32_t, int32_t, uint8_t) { ++pixelWrites; }

struct PlaneFailure : ::testing::Test {
    MessageFuncs funcs = {nullptr, recordError};
    void *(*savedAlloc)(size_t) = hudPlaneAlloc;
    MessageFuncs *savedMessages = hudMessages;

    void SetUp() override { reset(); }
    // Clears what the previous table row recorded.
    void reset()
    {
        messages.clear();
        allocations = 0;
        pixelWrites = 0;
        hudMessages = &funcs;
        hudPlaneAlloc = failingAlloc;
    }
    void TearDown() override
    {
        hudPlaneAlloc = savedAlloc;
        hudMessages = savedMessages;
    }
};

} // namespace

TEST_F(PlaneFailure, EachPlaneFailingReportsOnceAndLeavesTheFrame)
{
    for (int plane = 1; plane <= 3; ++plane) {
        SCOPED_TRACE("failing plane " + std::to_string(plane));
        reset();
        failAt = plane;
        HudSettings settings;
        hudSettingsDefaults(&settings);
        settings.blinkerOn[0] = 1;
        settings.blinker[0].rate = 1;
        FrameAccess access = {4, 1, 0, 0.0, readLine, setRgb, setAlpha};

        hudProcess(&settings, &access);

        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Cannot initialise plugin buffers.|Cannot proceed with plugin.");
        EXPECT_EQ(allocations, plane) << "no plane is taken after the failing one";
        EXPECT_EQ(pixelWrites, 0);
        EXPECT_EQ(settings.blinkPhase[0], -1) << "the blinker step is not reached";
        EXPECT_EQ(hudCanvas.red, nullptr);
        EXPECT_EQ(hudCanvas.green, nullptr);
        EXPECT_EQ(hudCanvas.blue, nullptr);
    }
}

TEST_F(PlaneFailure, OversizedFramesFailLikeAnAllocation)
{
    struct { int32_t width, height; } rows[] = {{65536, 1}, {1, 65536}, {-1, 4}, {4, -1}};
    for (auto r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
        reset();
        failAt = 0;
        HudSettings settings;
        hudSettingsDefaults(&settings);
        FrameAccess access = {r.width, r.height, 0, 0.0, readLine, setRgb, setAlpha};
        hudProcess(&settings, &access);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(pixelWrites, 0);
    }
}

// The interface activation stores "Info Messages" again, null when the host
// lacks it then; a later plane failure must still return cleanly.
TEST_F(PlaneFailure, ThroughTheModuleAfterAnInterfaceActivationWithoutMessages)
{
    struct Row {
        bool withdrawMessages;
        std::vector<standin::HostMessage> shown;
    } rows[] = {
        {false, {{"Cannot initialise plugin buffers.", "Cannot proceed with plugin."}}},
        {true, {}},
    };
    for (const Row &c : rows) {
        SCOPED_TRACE(c.withdrawMessages ? "withdrawn" : "kept");
        reset();
        standin::Host host(testsupport::quietHost());
        standin::FilterInstance instance(host);
        testsupport::settingsOf(instance).blinkerOn[0] = 1;
        if (c.withdrawMessages)
            host.provide(standin::kInfoMessages, nullptr);
        // The core host offers no panel services: the interface stops either way.
        EXPECT_EQ(host.activate(standin::kInterfaceClass, 2, instance.raw()), 2);
        host.clearMessages();

        FrameAccess access = {65536, 1, 0, 0.0, readLine, setRgb, setAlpha};
        host.filter().process(instance.raw(), &access);

        EXPECT_EQ(host.errors(), c.shown);
        EXPECT_EQ(pixelWrites, 0);
        EXPECT_EQ(testsupport::settingsOf(instance).blinkPhase[0], -1);
    }
}
