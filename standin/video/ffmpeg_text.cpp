#include "standin/video/ffmpeg_text.h"

#include <regex>
#include <sstream>

namespace standin {

std::string ffmpegFileArgument(const std::filesystem::path &path)
{
    return "file:" + path.string();
}

std::string ffmpegReason(const std::string &printed,
                         const std::vector<std::pair<std::string, std::string>> &renames)
{
    static const std::regex context(R"(\[([^\]@]+?) @ 0x[0-9a-fA-F]+\] )");
    std::string reason;
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line == "Conversion failed!")
            continue;
        line = std::regex_replace(line, context, "$1: ");
        for (const auto &[from, to] : renames) {
            for (const std::string &name : {"file:" + from, from}) {
                for (size_t at = line.find(name); at != std::string::npos;
                     at = line.find(name, at + to.size())) {
                    line.replace(at, name.size(), to);
                }
            }
        }
        if (!reason.empty())
            reason += "; ";
        reason += line;
    }
    return reason;
}

} // namespace standin
