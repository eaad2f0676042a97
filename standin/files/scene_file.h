// Scene files (JSON): the items "LW Item Info" answers for, and the filter
// instances of the scene with their stored settings.
//
//   {"fps": 30,
//    "items": [{"id": 7, "type": "object", "name": "Plane",
//               "position": [[0, 0, 0, 0], [30, 10, 0, 5]],
//               "rotation": [0, 0, 15], "scale": [1, 1, 1]}],
//    "filters": [{"settings": "100 0 0 ..."}, {"design": "designs/a.hud"}]}
//
// "keys": "seconds" on the file or an item makes the keys [[time, x, y, z],
// ...] in seconds at any rate, fractional times allowed; such an item's
// rotation turns the short way round between keys.
//
// A channel is [x, y, z] or keys [[frame, x, y, z], ...] in rising frame
// order; rotation is heading, pitch, bank in degrees; scale defaults to 1.
// Ids are nonzero 32-bit integers, unique in the file. A "design" path is
// relative to the scene file. Every error names the file and the line.
#ifndef STANDIN_FILES_SCENE_FILE_H
#define STANDIN_FILES_SCENE_FILE_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin/core/scene.h"

namespace standin {

struct SceneDocument {
    Scene scene;
    bool fpsGiven = false;
    // One settings block per filter instance, in order, as load gets it.
    std::vector<std::string> filterBlocks;
    // The file as read, kept to write it back.
    nlohmann::ordered_json json;
};

// Parsed, a scene takes some fifty times its text's size (the document
// and the line of every value): a few million items at most.
constexpr size_t kMostSceneFileBytes = size_t{16} << 20;

// HostError "name:line: what is wrong".
SceneDocument parseSceneText(std::string_view text, const std::string &name,
                             const std::filesystem::path &baseDir);
SceneDocument readSceneFile(const std::filesystem::path &path);

// The document as read, with its filters replaced by these saved blocks:
// laid out to be read, or on one line when only that stays within
// kMostSceneFileBytes. HostError with the size it would need when even that
// does not, before anything is written.
std::string sceneText(const SceneDocument &document, const std::vector<std::string> &blocks);
void writeSceneFile(const std::filesystem::path &path, const SceneDocument &document,
                    const std::vector<std::string> &blocks);

// The text of a settings block: its bytes before the first zero byte.
std::string blockText(std::string_view block);

} // namespace standin

#endif
