// Design files and `hud set` assignments from the input through the host's
// design commands: every `hud show` line is a valid `hud set` assignment,
// and setting all of them on a new design gives the shown design's block;
// an assignment that fails leaves the file as it was, one that succeeds
// leaves a design that shows and sets back the same way.
//
// Input: the design file's bytes, a zero byte, then one assignment a line.
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "standin/cli/design_commands.h"
#include "standin/core/host_error.h"
#include "standin/core/usage_error.h"
#include "standin/files/atomic_file.h"
#include "standin/files/design_file.h"

namespace {

std::string bytesOf(const std::string &path)
{
    return standin::readWholeFile(path, "design");
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// show -> set on a new design gives the block the design itself is
// rewritten to (forced: the input need not look like a design).
void showSetsBack(const std::string &design)
{
    const std::string copy = (fuzz::scratch() / "copy.hud").string();
    standin::newDesign(copy, true);
    try {
        standin::setDesign(copy, lines(standin::showDesign({design})));
    } catch (const standin::UsageError &e) {
        fuzz::fail(std::string("a shown line is no valid assignment: ") + e.what());
    }
    standin::setDesign(design, {}, true);
    fuzz::require(bytesOf(copy) == bytesOf(design), "show then set gives another block");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view input = fuzz::text(data, size);
    std::size_t split = input.find('\0');
    std::string_view designBytes = input.substr(0, split);
    std::string assignments = split == std::string_view::npos ? "" : std::string(input.substr(split + 1));
    const std::string design = (fuzz::scratch() / "design.hud").string();
    try {
        standin::writeDesignFile(design, designBytes);
        showSetsBack(design);

        const std::string before = bytesOf(design);
        bool set = true;
        try {
            standin::setDesign(design, lines(assignments));
        } catch (const standin::UsageError &) {
            set = false;
        }
        if (!set)
            fuzz::require(bytesOf(design) == before, "a failed assignment changed the file");
        else
            showSetsBack(design);
    } catch (const std::exception &e) {
        fuzz::fail(std::string("an exception escaped: ") + e.what());
    }
    return 0;
}
