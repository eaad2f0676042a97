// "Info Messages" and "LW Item Info" as the module sees them: through the
// records the host's lookup answers.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "standin/core/standin.h"
#include "tests/test_support.h"

using standin::Host;
using standin::HostMessage;
using standin::ItemQuery;
using standin::ItemType;
using standin::Scene;
using standin::SceneItem;
using standin::Vec3;

using testsupport::quietHost;

namespace {

// Three items out of type order, so "first of a type" is not "first".
Scene testScene()
{
    // Each item carries its position, rotation and scale keys in that order, a key being a frame
    // number and a value. Rotations are in degrees. The ids are unrelated to the list positions,
    // so an id mistaken for an index would show.
    Scene scene;
    scene.fps = 25;
    scene.items.push_back({12, ItemType::Light, "Key", {{0, {5, 6, 7}}}, {}, {}});
    scene.items.push_back({7, ItemType::Object, "Plane",
                           {{0, {0, 0, 0}}, {10, {10, -20, 30}}},
                           {{0, {90, -45, 180}}},
                           {{0, {2, 3, 4}}, {50, {4, 3, 2}}}});
    scene.items.push_back({-3, ItemType::Camera, "Cam", {{0, {1, 2, 3}}}, {}, {}});
    scene.items.push_back({9, ItemType::Camera, "Second", {}, {}, {}});
    return scene;
}

} // namespace

TEST(HostServices, ErrorPrintsItsTwoLinesAndKeepsThem)
{
    Host host; // echoing
    auto *messages = static_cast<MessageFuncs *>(host.lookup("Info Messages"));
    ASSERT_NE(messages, nullptr);
    // The capture has to start before the first error call, or the text would go to the real
    // standard error and be missing from the comparison.
    testing::internal::CaptureStderr();
    messages->error("Cannot initialise plugin buffers.", "Cannot proceed with plugin.");
    messages->error("second", nullptr);
    std::string printed = testing::internal::GetCapturedStderr();
    // A null second line still prints as an empty line, hence the two line ends after "second",
    // and it is kept as an empty string.
    EXPECT_EQ(printed,
              "Cannot initialise plugin buffers.\nCannot proceed with plugin.\nsecond\n\n");
    ASSERT_EQ(host.errors().size(), 2u);
    EXPECT_EQ(host.errors()[0],
              (HostMessage{"Cannot initialise plugin buffers.", "Cannot proceed with plugin."}));
    EXPECT_EQ(host.errors()[1], (HostMessage{"second", ""}));
    EXPECT_TRUE(host.infos().empty()) << "errors are not infos";
    host.clearMessages();
    EXPECT_TRUE(host.errors().empty());
}

TEST(HostServices, QuietHostKeepsMessagesWithoutPrinting)
{
    Host host(quietHost());
    auto *messages = static_cast<MessageFuncs *>(host.lookup("Info Messages"));
    testing::internal::CaptureStderr();
    messages->info("a", "b");
    messages->error("c", "d");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(host.infos(), (std::vector<HostMessage>{{"a", "b"}}));
    EXPECT_EQ(host.errors(), (std::vector<HostMessage>{{"c", "d"}}));
}

TEST(HostServices, FirstItemByType)
{
    Host host(quietHost());
    host.scene() = testScene();
    auto *info = static_cast<ItemInfo *>(host.lookup("LW Item Info"));
    ASSERT_NE(info, nullptr);
    // The light is at index 0, the object at 1 and the cameras at 2 and 3, so camera gives -3 and
    // not 9. Types 3 and -1 match no item, and a camera asked for under parent 7 gives 0 as well.
    struct Row {
        int32_t type;
        ItemId parent;
        ItemId expected;
    } rows[] = {
        {ITEM_TYPE_OBJECT, 0, 7}, {ITEM_TYPE_LIGHT, 0, 12}, {ITEM_TYPE_CAMERA, 0, -3},
        {3, 0, 0},                {-1, 0, 0},               {ITEM_TYPE_CAMERA, 7, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("type " + std::to_string(row.type) + " parent " + std::to_string(row.parent));
        EXPECT_EQ(info->firstItem(row.type, row.parent), row.expected);
    }
    // Index 2 onwards holds both cameras; the light and the object stay, so the 0 below means no
    // match rather than an empty scene.
    host.scene().items.erase(host.scene().items.begin() + 2, host.scene().items.end());
    EXPECT_EQ(info->firstItem(ITEM_TYPE_CAMERA, 0), 0) << "a scene without cameras";
    // Six rows and the call after the erase. Queries answered with 0 are recorded too.
    EXPECT_EQ(host.itemQueries().size(), 7u);
    // Index 5 is the last row. A first-item query has no time, so that field is 0.
    EXPECT_EQ(host.itemQueries()[5], (ItemQuery{ItemQuery::FirstItem, ITEM_TYPE_CAMERA, 7, 0.0}));
}

TEST(HostServices, ItemParamAnswersFromTheScene)
{
    Host host(quietHost());
    host.scene() = testScene();
    auto *info = static_cast<ItemInfo *>(host.lookup("LW Item Info"));
    // The scene's rotation keys are in degrees, while the module is answered in radians.
    const double d = std::numbers::pi / 180.0;
    // Times are in seconds and become frames through the scene's fps. For scale at 1.0 s, frame 25
    // is half way from frame 0 to 50, so 2 to 4 gives 3 and 4 to 2 gives 3. The single rotation
    // key holds at 3.0 s.
    struct Row {
        ItemId item;
        int32_t code;
        double time;
        Vec3 expected;
    } rows[] = {
        // time 0.2 s at 25 fps is frame 5: half way between the two keys
        {7, ITEM_PARAM_WORLD_POSITION, 0.2, {5, -10, 15}},
        {7, ITEM_PARAM_WORLD_POSITION, -1.0, {0, 0, 0}},      // held before the first key
        {7, ITEM_PARAM_WORLD_POSITION, 100.0, {10, -20, 30}}, // held after the last
        {7, ITEM_PARAM_SCALE, 1.0, {3, 3, 3}},                // frame 25 of 0..50
        {7, ITEM_PARAM_ROTATION, 3.0, {90 * d, -45 * d, 180 * d}},
        {12, ITEM_PARAM_SCALE, 0.0, {1, 1, 1}},    // scale defaults to 1
        {12, ITEM_PARAM_ROTATION, 0.0, {0, 0, 0}}, // rotation to 0
        {9, ITEM_PARAM_WORLD_POSITION, 0.0, {0, 0, 0}},
        {-3, ITEM_PARAM_WORLD_POSITION, 0.0, {1, 2, 3}},
        {0, ITEM_PARAM_SCALE, 0.0, {0, 0, 0}},      // null item: zeros
        {99, ITEM_PARAM_SCALE, 0.0, {0, 0, 0}},     // unknown item: zeros
        {7, 4, 0.0, {0, 0, 0}},                     // unknown code: zeros
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("item " + std::to_string(row.item) + " code " + std::to_string(row.code) +
                     " time " + std::to_string(row.time));
        // Filled with a value no row expects, so an answer of zeros must have been written and
        // cannot be an untouched array.
        double out[3] = {-99, -99, -99};
        info->itemParam(row.item, row.code, row.time, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(out[i], row.expected[static_cast<size_t>(i)]) << "component " << i;
    }
    ASSERT_EQ(host.itemQueries().size(), std::size(rows));
    // The second field is the type or parameter code and the third the parent or item, so 8 is the
    // code for world position and 7 the item.
    EXPECT_EQ(host.itemQueries()[0], (ItemQuery{ItemQuery::ItemParam, 8, 7, 0.2}));
    // Taking the queries hands over the log and empties it, so the checks on itemQueries come
    // first.
    EXPECT_EQ(host.takeItemQueries().size(), std::size(rows));
    EXPECT_TRUE(host.itemQueries().empty());
}
