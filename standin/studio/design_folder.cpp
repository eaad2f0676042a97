/*
 * Turns a typed file name into a path inside a given folder, refusing by its text first and then
 * by where its links lead.
 */
#include "standin/studio/design_folder.h"

#include <algorithm>

#include "standin/core/quote.h"

namespace fs = std::filesystem;

namespace standin {

std::optional<fs::path> resolveInFolder(const fs::path &folder, const std::string &typed,
                                        std::string *why)
{
    if (typed.empty())
        return fs::path();
    auto refuse = [&](const std::string &reason) -> std::optional<fs::path> {
        *why = "refused " + quote(typed) + ": " + reason;
        return std::nullopt;
    };
    if (std::any_of(typed.begin(), typed.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return refuse("a file name cannot hold control characters");
    fs::path name(typed);
    if (name.is_absolute() || name.has_root_name() || name.has_root_directory())
        return refuse("names are taken inside the design's folder, so an absolute name is "
                      "not accepted");
    for (const fs::path &part : name)
        if (part == "..")
            return refuse("names are taken inside the design's folder, so \"..\" is not "
                          "accepted");
    // A link inside the folder must not lead out of it either.
    std::error_code error;
    // weakly_canonical follows links in the part of the path that exists and accepts a missing
    // rest, so a file yet to be created can be named.
    const fs::path real = fs::weakly_canonical(folder / name, error);
    const fs::path realFolder = fs::weakly_canonical(folder, error);
    if (error)
        return refuse("the name cannot be followed inside the design's folder");
    // The paths are compared part by part, so /work/hud2 does not count as inside /work/hud, as it
    // would if their text were compared.
    auto [end, unused] = std::mismatch(realFolder.begin(), realFolder.end(), real.begin(), real.end());
    if (end != realFolder.end())
        return refuse("a link leads out of the design's folder");
    // The path comes back as typed under the folder, with its links unresolved.
    return folder / name;
}

} // namespace standin
