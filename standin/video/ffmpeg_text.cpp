/*
 * Builds file arguments for ffmpeg and condenses the errors it prints into one line. ffmpegReason
 * cleans each printed line, renames the files in it, drops repeats and joins the first few that
 * remain.
 */
#include "standin/video/ffmpeg_text.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace standin {

namespace {

constexpr size_t kMaxLines = 3;

} // namespace

std::string ffmpegFileArgument(const std::filesystem::path &path)
{
    return "file:" + path.string();
}

std::string ffmpegReason(const std::string &printed,
                         const std::vector<std::pair<std::string, std::string>> &renames)
{
    static const std::regex context(R"(\[([^\]@]+?) @ 0x[0-9a-fA-F]+\] )");
    std::vector<std::string> kept;
    size_t dropped = 0;
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // The summaries after the reason say nothing more.
        if (line.empty() || line == "Conversion failed!" ||
            line.rfind("Error initializing output stream", 0) == 0 ||
            line.find("Last message repeated") != std::string::npos)
            continue;
        // Done before the search for repeats, so lines that differ only in the address count as
        // one.
        line = std::regex_replace(line, context, "$1: ");
        for (const auto &[from, to] : renames) {
            // The longer form goes first; otherwise "file:" would be left in front of the new
            // name.
            for (const std::string &name : {"file:" + from, from}) {
                // The search goes on behind the inserted name, so a new name that contains the old
                // one is not replaced again and again.
                for (size_t at = line.find(name); at != std::string::npos;
                     at = line.find(name, at + to.size())) {
                    line.replace(at, name.size(), to);
                }
            }
        }
        if (std::find(kept.begin(), kept.end(), line) != kept.end())
            continue;
        // A decoder can complain of every frame: the first few say why.
        if (kept.size() == kMaxLines) {
            // Only whether this is above 0 matters, so a repeated line may count more than once.
            ++dropped;
            continue;
        }
        kept.push_back(line);
    }
    std::string reason;
    for (const std::string &k : kept)
        reason += (reason.empty() ? "" : "; ") + k;
    if (dropped > 0)
        reason += "; ...";
    return reason;
}

} // namespace standin
