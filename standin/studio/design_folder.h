// File names typed into the studio's file buttons: each is taken inside the
// design file's folder, and a name that would leave it is refused, so the
// page can read or write nothing else.
#ifndef STANDIN_STUDIO_DESIGN_FOLDER_H
#define STANDIN_STUDIO_DESIGN_FOLDER_H

#include <filesystem>
#include <optional>
#include <string>

namespace standin {

// folder / typed, or std::nullopt with *why (a sentence for the page) for
// an absolute name, one with a ".." part, one whose links lead out of the
// folder, or one with control characters.
// The empty name (a cancelled picker) stays empty.
std::optional<std::filesystem::path> resolveInFolder(const std::filesystem::path &folder,
                                                     const std::string &typed, std::string *why);

} // namespace standin

#endif
