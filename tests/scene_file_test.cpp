// Scene files: what they read into, what each mistake is reported as (file,
// line, what is wrong), and writing them back with saved filter blocks.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "temp_dir.h"
#include "standin/core/host_error.h"
#include "standin/files/scene_file.h"

using standin::ItemType;
using standin::parseSceneText;
using standin::SceneDocument;

namespace {

// Gives the message of the HostError that parsing throws, so that a table row can compare it as a
// whole. Errors of another type pass through and fail the test. The name "s.json" is only the
// label that messages begin with; no such file is opened.
std::string parseError(const std::string &text)
{
    try {
        parseSceneText(text, "s.json", ".");
    } catch (const standin::HostError &e) {
        return e.what();
    }
    // A text that parses by mistake shows up as a mismatch with this string, which no row expects.
    return "(no error)";
}

} // namespace

// One scene covers both ways to write a channel, a bare [x, y, z] and a list of keys, as well as
// items without a name or without channels.
TEST(SceneFile, ReadsItemsChannelsAndFps)
{
    SceneDocument doc = parseSceneText(R"({
  "fps": 24,
  "items": [
    {"id": 7, "type": "object", "name": "Plane",
     "position": [[0, 0, 0, 0], [24, 12, -6, 3.5]], "rotation": [10, 20, 30]},
    {"id": -2147483648, "type": "camera"},
    {"id": 4294967, "type": "light", "scale": [[5, 2, 2, 2]]}
  ]
})",
                                       "s.json", ".");
    // fpsGiven records that the file named a rate, which the value of fps alone cannot tell when
    // it equals the default.
    EXPECT_TRUE(doc.fpsGiven);
    EXPECT_EQ(doc.scene.fps, 24);
    ASSERT_EQ(doc.scene.items.size(), 3u);
    const standin::SceneItem &plane = doc.scene.items[0];
    EXPECT_EQ(plane.id, 7);
    EXPECT_EQ(plane.type, ItemType::Object);
    EXPECT_EQ(plane.name, "Plane");
    ASSERT_EQ(plane.position.size(), 2u);
    // The first number of a key is its frame and the other three are the value.
    EXPECT_EQ(plane.position[1].at, 24);
    EXPECT_EQ(plane.position[1].value, (standin::Vec3{12, -6, 3.5}));
    // A channel the file leaves out stays empty rather than getting a default key.
    EXPECT_TRUE(plane.scale.empty());
    // The lowest 32-bit integer is a valid id; one less is refused among the mistakes below.
    EXPECT_EQ(doc.scene.items[1].id, INT32_MIN);
    EXPECT_EQ(doc.scene.items[1].type, ItemType::Camera);
    EXPECT_EQ(doc.scene.items[2].type, ItemType::Light);
    EXPECT_EQ(doc.scene.firstItem(ITEM_TYPE_CAMERA, 0), INT32_MIN);

    // at 1 s = frame 24 the position is the last key's; rotation in radians
    EXPECT_EQ(doc.scene.param(7, ITEM_PARAM_WORLD_POSITION, 0.5), (standin::Vec3{6, -3, 1.75}));
    // The file gives degrees and param answers in radians: the third angle, 30, becomes pi / 6. A
    // bare triple holds at any time.
    EXPECT_DOUBLE_EQ(doc.scene.param(7, ITEM_PARAM_ROTATION, 0)[2], std::numbers::pi / 6);
    // The single key is at frame 5, so time 0 lies before it and gets that key's value.
    EXPECT_EQ(doc.scene.param(4294967, ITEM_PARAM_SCALE, 0), (standin::Vec3{2, 2, 2}));
}

// An empty object is a valid scene: 30 frames a second, no items and no filters.
TEST(SceneFile, DefaultsWithoutFpsOrItems)
{
    SceneDocument doc = parseSceneText("{}", "s.json", ".");
    EXPECT_FALSE(doc.fpsGiven);
    EXPECT_EQ(doc.scene.fps, 30);
    EXPECT_TRUE(doc.scene.items.empty());
    EXPECT_TRUE(doc.filterBlocks.empty());
}

TEST(SceneFile, MistakesNameTheLineAndTheFault)
{
    // The first number in a message is a line of the text, so moving a newline in a row can change
    // what it must expect.
    struct Row {
        const char *text;
        const char *message;
    } rows[] = {
        {"{\n  \"items\": [\n    {\"id\": 1, \"type\": \"object\",}\n  ]\n}",
         "s.json:3: syntax error while parsing object key - unexpected '}'; expected string literal"},
        {"", "s.json:1: syntax error while parsing value - unexpected end of input; expected '[', "
             "'{', or a literal"},
        {"[1]", "s.json:1: a scene file holds one JSON object"},
        {"{\"fps\": 30,\n \"itemz\": []}", "s.json:2: unknown field \"itemz\" (did you mean \"items\"?)"},
        {"{\"fps\": 0}", "s.json:1: fps must be a number above 0"},
        {"{\"fps\":\n 1e999\n}", "s.json:2: number overflow parsing '1e999'"},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\",\n \"position\": [0, -63E320, 0]}]}",
         "s.json:2: number overflow parsing '-63E320'"},
        {"{\"fps\": \"30\"}", "s.json:1: fps must be a number above 0"},
        {"{\"items\": {}}", "s.json:1: items must be a list of items"},
        {"{\"items\": [\n 3]}", "s.json:2: item 1: an item is an object with an id and a type"},
        {"{\"items\": [\n {\"type\": \"object\",\n  \"name\": \"Plane\"}]}",
         "s.json:2: item 1 (\"Plane\"): no id"},
        {"{\"items\": [\n {\"type\": \"object\",\n  \"name\": \"The \\\"Wing\\\" \\\\ 2\"}]}",
         "s.json:2: item 1 (\"The \\\"Wing\\\" \\\\ 2\"): no id"},
        {"{\"items\": [\n {\"id\": 0, \"type\": \"object\"}]}",
         "s.json:2: item 1: the id must be a nonzero 32-bit integer"},
        {"{\"items\": [\n {\"id\":\n 2147483648, \"type\": \"object\"}]}",
         "s.json:3: item 1: the id must be a nonzero 32-bit integer"},
        {"{\"items\": [{\"id\": -2147483649, \"type\": \"object\"}]}",
         "s.json:1: item 1: the id must be a nonzero 32-bit integer"},
        {"{\"items\": [{\"id\": 7.5, \"type\": \"object\"}]}",
         "s.json:1: item 1: the id must be a nonzero 32-bit integer"},
        {"{\"items\": [{\"id\": \"7\", \"type\": \"object\"}]}",
         "s.json:1: item 1: the id must be a nonzero 32-bit integer"},
        {"{\"items\": [\n {\"id\": 7, \"type\": \"object\", \"name\": \"A\"},\n"
         " {\"id\": 8, \"type\": \"light\"},\n {\"id\": 7, \"type\": \"camera\", \"name\": \"C\"}]}",
         "s.json:4: item 3 (\"C\"): id 7 is already item 1 (\"A\")'s"},
        {"{\"items\": [{\"id\": 7}]}", "s.json:1: item 1: no type"},
        {"{\"items\": [{\"id\": 7,\n \"type\": \"lamp\"}]}",
         "s.json:2: item 1: unknown type \"lamp\" (object, light or camera)"},
        {"{\"items\": [{\"id\": 7, \"type\": 2}]}",
         "s.json:1: item 1: unknown type 2 (object, light or camera)"},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\", \"name\": 5}]}",
         "s.json:1: item 1: the name must be a string"},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\",\n \"postion\": [0, 0, 0]}]}",
         "s.json:2: item 1: unknown field \"postion\" (did you mean \"position\"?)"},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\", \"position\": [0, 0]}]}",
         "s.json:1: item 1: position must be [x, y, z] or keys [[frame, x, y, z], ...]"},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\", \"scale\": []}]}",
         "s.json:1: item 1: scale must be [x, y, z] or keys [[frame, x, y, z], ...]"},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\", \"name\": \"P\",\n \"rotation\": [0,\n "
         "\"a\", 0]}]}",
         "s.json:3: item 1 (\"P\"): rotation: \"a\" is not a number"},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\", \"position\": [\n [0, 1, 2, 3],\n [5, 1, "
         "2]]}]}",
         "s.json:3: item 1: position key 2: a key is [frame, x, y, z]"},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\", \"position\": [[0, 1, 2, null]]}]}",
         "s.json:1: item 1: position key 1: null is not a number"},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\", \"position\": [\n [10, 1, 2, 3],\n [10, 1, "
         "2, 3]]}]}",
         "s.json:3: item 1: position key 2: frame 10 does not come after the previous key's 10 "
         "(keys go in rising frame order)"},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\", \"scale\": [\n [10, 1, 2, 3],\n [4,\n 1, "
         "2, 3]]}]}",
         "s.json:3: item 1: scale key 2: frame 4 does not come after the previous key's 10 (keys "
         "go in rising frame order)"},
        {"{\"items\": [\n {\"id\": 7,\n  \"type\": \"object\",\n  \"id\": 8}]}",
         "s.json:4: field \"id\" appears twice"},
        {"{\"filters\": [{\"settings\": 5}]}", "s.json:1: filter 1: settings must be a string"},
        {"{\"filters\": [\n {}]}",
         "s.json:2: filter 1: a filter is {\"settings\": \"...\"} or {\"design\": \"file.hud\"}"},
        {"{\"filters\": [{\"settings\": \"\", \"design\": \"a.hud\"}]}",
         "s.json:1: filter 1: a filter is {\"settings\": \"...\"} or {\"design\": \"file.hud\"}"},
    };
    for (const Row &row : rows) {
        // Rows have no title, so a failure is traced by the text that caused it.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseError(row.text), row.message);
    }
}

TEST(SceneFile, NumbersAtLineEndsAreOnTheirOwnLine)
{
    // The lexer reads one character past a number; a newline read so must
    // not move the number to the next line.
    EXPECT_EQ(parseError("{\"items\": [{\"type\": \"object\", \"id\":\n0\n}]}"),
              "s.json:2: item 1: the id must be a nonzero 32-bit integer");
    EXPECT_EQ(parseError("{\"fps\":\r\n-1\r\n}"), "s.json:2: fps must be a number above 0");
}

// Filters come from two sources, settings text in the scene and design files beside it, and end up
// in one list in file order.
TEST(SceneFile, FiltersFromSettingsTextAndDesignFiles)
{
    TempDir dir;
    // 5 characters and 4091 zeros make a block of 4096 bytes, zero-padded after the text.
    dir.write("designs/a.hud", std::string("1 2 3") + std::string(4091, '\0'));
    // The design's path is relative to the folder of the scene file, not to the working directory
    // of the test.
    dir.write("scene.json", R"({"filters": [{"settings": "100 0 0"}, {"design": "designs/a.hud"}]})");
    SceneDocument doc = standin::readSceneFile(dir / "scene.json");
    ASSERT_EQ(doc.filterBlocks.size(), 2u);
    // Settings text is kept as written, without padding, unlike the block from a design file.
    EXPECT_EQ(doc.filterBlocks[0], "100 0 0");
    EXPECT_EQ(doc.filterBlocks[1].size(), 4096u);
    // The explicit length of 6 takes in the first zero, so this also checks that the text ends
    // where it should.
    EXPECT_EQ(doc.filterBlocks[1].substr(0, 6), std::string("1 2 3\0", 6));

    dir.write("bad.json", "{\"filters\": [\n {\"design\": \"missing.hud\"}]}");
    try {
        standin::readSceneFile(dir / "bad.json");
        // Without this line a read that wrongly succeeds would skip the catch and pass.
        FAIL() << "no error";
    } catch (const standin::HostError &e) {
        // Two places are named: the line of the scene that asks for the design, and the full path
        // that was tried, followed by the system's reason.
        std::string expected = (dir / "bad.json").string() + ":2: filter 1: cannot read design " +
                               (dir / "missing.hud").string() + ": No such file or directory";
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

// The message has no line number, since the fault lies with the file itself and not with any text
// in it.
TEST(SceneFile, MissingFileIsNamed)
{
    TempDir dir;
    try {
        standin::readSceneFile(dir / "none.json");
        FAIL() << "no error";
    } catch (const standin::HostError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot read scene file " + (dir / "none.json").string() +
                      ": No such file or directory");
    }
}

// Writes a parsed scene with new filter blocks, compares the exact text, then parses that text
// again. The order of fields is kept as the source had it, here with name before id and fps last.
TEST(SceneFile, WritingBackKeepsItemsAndReplacesFilters)
{
    // The fields are in an unusual order and the numbers include 0.1 and 3e-7, so that a writer
    // that sorts fields or cuts digits is caught.
    const std::string text = R"({
  "items": [{"name": "Z", "id": 3, "type": "light", "position": [0.1, 2, 3e-7],
             "rotation": [[0, 1, 2, 3], [10, 4, 5, 6]], "scale": [[0, 1, 1, 1]]}],
  "filters": [{"design": "old.hud"}],
  "fps": 25
})";
    TempDir dir;
    // The scene names this design, so it is put in the folder that is handed to the parser.
    dir.write("old.hud", "1");
    SceneDocument doc = parseSceneText(text, "s.json", dir.path());
    // 7 characters and 4089 zeros, 4096 bytes in all. The zeros must not reach the written scene,
    // where the filter reads just "100 0 1".
    std::string block = "100 0 1" + std::string(4089, '\0');
    // The blocks passed in take the place of the file's own filters: one design goes in and two
    // settings come out.
    std::string written = standin::sceneText(doc, {block, "5 5"});
    // one item a line, keys as rows (a single key stays on its line)
    EXPECT_EQ(written, R"({
  "items": [
    {"name": "Z", "id": 3, "type": "light", "position": [0.1, 2, 3e-07],
     "rotation": [
       [0, 1, 2, 3],
       [10, 4, 5, 6]],
     "scale": [[0, 1, 1, 1]]}
  ],
  "filters": [
    {"settings": "100 0 1"},
    {"settings": "5 5"}
  ],
  "fps": 25
}
)");
    SceneDocument again = parseSceneText(written, "w.json", ".");
    EXPECT_EQ(again.filterBlocks, (std::vector<std::string>{"100 0 1", "5 5"}));
    // 3e-7 is written as 3e-07; the exact comparison shows that both texts read into the same
    // numbers.
    EXPECT_EQ(again.scene.items[0].position[0].value, doc.scene.items[0].position[0].value);

    // An empty list of blocks must leave the field out, not write an empty list.
    SceneDocument plain = parseSceneText("{\"fps\": 30}", "p.json", ".");
    EXPECT_EQ(standin::sceneText(plain, {}), "{\n  \"fps\": 30\n}\n") << "no filters, no field";
}

// "keys" on the file sets the unit for its items, and an item's own "keys" overrides it, as item 2
// does. The times 0.02 and 0.04 are frames 0.6 and 1.2 at 30 a second; rounded to whole frames,
// both keys would fall on frame 1.
TEST(SceneFile, KeysInSecondsOnTheFileOrAnItem)
{
    SceneDocument doc = parseSceneText(R"({
  "fps": 30, "keys": "seconds",
  "items": [
    {"id": 1, "type": "object", "position": [[0, 0, 0, 0], [0.02, 1, 0, 0], [0.04, 2, 0, 0]]},
    {"id": 2, "type": "object", "keys": "frames", "position": [[0, 0, 0, 0], [30, 30, 0, 0]]}
  ]
})",
                                       "s.json", ".");
    // Time is in seconds for both items, whatever the unit of their keys. Item 1 at 0.01 is
    // halfway to its second key, so x is 0.5; at 1 it is past the last and holds 2. Item 2 at 0.5
    // is at frame 15, so x is 15.
    struct Row {
        ItemId id;
        bool seconds;
        double time, x;
    } rows[] = {{1, true, 0.01, 0.5}, {1, true, 0.03, 1.5}, {1, true, 1, 2}, {2, false, 0.5, 15}};
    for (const Row &row : rows) {
        SCOPED_TRACE("item " + std::to_string(row.id));
        // The result of find is used without a check, so the ids in the rows must be in the
        // document.
        EXPECT_EQ(doc.scene.find(row.id)->keysInSeconds, row.seconds);
        // The tolerance is needed because times such as 0.01 and 0.02 have no exact binary form.
        EXPECT_NEAR(doc.scene.param(row.id, ITEM_PARAM_WORLD_POSITION, row.time)[0], row.x, 1e-9);
    }
    // An item's own "keys" without one on the file.
    SceneDocument one = parseSceneText(
        R"({"items": [{"id": 3, "type": "object", "keys": "seconds", "scale": [[0.5, 1, 1, 1]]}]})",
        "s.json", ".");
    EXPECT_TRUE(one.scene.items[0].keysInSeconds);
}

// The wording follows the unit: a key is [time, x, y, z] and must rise in time order, where keys
// in frames speak of frames. Equal times are refused just as falling ones are, as with the two
// keys at 0.5.
TEST(SceneFile, KeysInSecondsMistakes)
{
    struct Row {
        const char *text, *message;
    } rows[] = {
        {"{\"keys\": \"second\"}", "s.json:1: keys must be \"frames\" or \"seconds\", not \"second\""},
        {"{\"items\": [{\"id\": 7, \"type\": \"object\",\n \"keys\": 1}]}",
         "s.json:2: item 1: keys must be \"frames\" or \"seconds\", not 1"},
        {"{\"keys\": \"seconds\", \"items\": [{\"id\": 7, \"type\": \"object\", \"position\": [\n"
         " [0.5, 1, 2, 3],\n [0.5, 1, 2, 3]]}]}",
         "s.json:3: item 1: position key 2: time 0.5 does not come after the previous key's 0.5 "
         "(keys go in rising time order)"},
        {"{\"keys\": \"seconds\", \"items\": [{\"id\": 7, \"type\": \"object\", \"position\": [[0, 1]]}]}",
         "s.json:1: item 1: position key 1: a key is [time, x, y, z]"},
        {"{\"kyes\": \"seconds\"}",
         "s.json:1: unknown field \"kyes\" (did you mean \"keys\"?)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        // The rows go through the same helper as the other mistakes, so a text that parses shows
        // as "(no error)".
        EXPECT_EQ(parseError(row.text), row.message);
    }
}
