// HUD design files: the settings block as a file, nothing before or after.
#ifndef STANDIN_FILES_DESIGN_FILE_H
#define STANDIN_FILES_DESIGN_FILE_H

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// Every byte of the file (load takes what it asks for from the start).
// HostError naming the file when it cannot be read.
std::string readDesignFile(const std::filesystem::path &path);

// What the bytes look like when they are not a design ("a PNG image of
// 2811 bytes"), or nothing for a design: one 4096-byte block whose text,
// up to its first zero byte, is printable, or no bytes at all (a new one).
std::optional<std::string> notADesign(std::string_view bytes);

// "PATH is not a design: it looks like WHAT", or nothing for a design.
std::optional<std::string> notADesignMessage(const std::filesystem::path &path,
                                             std::string_view bytes);

// Replaces the file with the block, whole or not at all.
void writeDesignFile(const std::filesystem::path &path, std::string_view block);

} // namespace standin

#endif
