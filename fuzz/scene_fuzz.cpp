// Scene files from the input through the host's scene reader: every
// mistake is the host's own error naming the file and a line; a scene that
// reads is written back as `hud render --save-scene` writes it (every
// filter loaded into the module and saved) and must read back to the same
// scene, and write again to the same text.
#include <cctype>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "standin/core/standin.h"
#include "standin/files/design_file.h"
#include "standin/files/scene_file.h"

namespace {

// Passed to the parser as the document's name and expected back at the front of its errors, so
// both sides must use this one constant.
const char *const sceneName = "shot.json";

// "shot.json:LINE: something"
bool namesFileAndLine(const std::string &message)
{
    std::string prefix = std::string(sceneName) + ":";
    if (message.rfind(prefix, 0) != 0)
        return false;
    // For "shot.json:12: bad key" the prefix is 10 characters, the scan stops at 12 with two
    // digits, and ": " must follow there.
    std::size_t at = prefix.size(), digits = 0;
    // The cast matters because isdigit is undefined for negative char values, which bytes above
    // 127 can give.
    while (at < message.size() && std::isdigit(static_cast<unsigned char>(message[at])))
        ++at, ++digits;
    return digits > 0 && message[prefix.size()] != '0' && message.compare(at, 2, ": ") == 0 &&
           message.size() > at + 2;
}

// Keys are compared exactly, with no tolerance, so the written text has to carry enough digits to
// give back the same numbers.
bool sameChannel(const standin::Channel &a, const standin::Channel &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].at != b[i].at || a[i].value != b[i].value)
            return false;
    return true;
}

// Items must match in order as well as content. Filter blocks and fpsGiven lie outside the Scene,
// so the caller compares those itself.
bool sameScene(const standin::Scene &a, const standin::Scene &b)
{
    if (a.fps != b.fps || a.items.size() != b.items.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        const standin::SceneItem &x = a.items[i], &y = b.items[i];
        if (x.id != y.id || x.type != y.type || x.name != y.name ||
            x.keysInSeconds != y.keysInSeconds ||
            !sameChannel(x.position, y.position) || !sameChannel(x.rotation, y.rotation) ||
            !sameChannel(x.scale, y.scale))
            return false;
    }
    return true;
}

// Needs no return after the catch, since fuzz::fail is [[noreturn]].
standin::SceneDocument parseOrFail(const std::string &text, const char *what)
{
    try {
        return standin::parseSceneText(text, sceneName, fuzz::scratch());
    } catch (const std::exception &e) {
        fuzz::fail(std::string(what) + ": " + e.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // What a "design" entry of the seeds names.
    standin::writeDesignFile(fuzz::scratch() / "a.hud", std::string(4096, '\0'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string text(fuzz::text(data, size));
    standin::SceneDocument read;
    try {
        read = standin::parseSceneText(text, sceneName, fuzz::scratch());
    } catch (const standin::HostError &e) {
        if (!namesFileAndLine(e.what()))
            fuzz::fail(std::string("an error without the file and a line: ") + e.what());
        return 0;
    } catch (const std::exception &e) {
        fuzz::fail(std::string("an exception that is not the host's: ") + e.what());
    }

    standin::Host &host = fuzz::loadedModule();
    std::vector<std::string> blocks;
    // Each block gets a fresh instance, so no settings carry over from the filter before it.
    for (const std::string &block : read.filterBlocks) {
        standin::FilterInstance instance(host);
        instance.load(block);
        blocks.push_back(instance.save());
    }
    const std::string saved = standin::sceneText(read, blocks);
    standin::SceneDocument again = parseOrFail(saved, "the saved scene does not read");
    fuzz::require(sameScene(read.scene, again.scene), "the saved scene reads back different");
    fuzz::require(read.fpsGiven == again.fpsGiven, "the saved scene lost or gained its fps");
    fuzz::require(again.filterBlocks.size() == blocks.size(), "the saved scene has other filters");
    // The count check above keeps both indexes in range.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        fuzz::require(standin::blockText(again.filterBlocks[i]) == standin::blockText(blocks[i]),
                      "a saved filter reads back different");
    // Reuses the module's blocks rather than the reread ones, so a difference here comes from the
    // rest of the document.
    fuzz::require(standin::sceneText(again, blocks) == saved, "saving again changes the text");
    return 0;
}
