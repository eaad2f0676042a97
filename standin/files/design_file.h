// HUD design files: the settings block as a file, nothing before or after.
#ifndef STANDIN_FILES_DESIGN_FILE_H
#define STANDIN_FILES_DESIGN_FILE_H

#include <filesystem>
#include <string>
#include <string_view>

namespace standin {

// Every byte of the file (load takes what it asks for from the start).
// HostError naming the file when it cannot be read.
std::string readDesignFile(const std::filesystem::path &path);

// Replaces the file with the block, whole or not at all.
void writeDesignFile(const std::filesystem::path &path, std::string_view block);

} // namespace standin

#endif
