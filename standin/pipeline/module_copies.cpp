#include "standin/pipeline/module_copies.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "standin/core/host_error.h"

namespace standin {

ModuleCopies::ModuleCopies(const std::string &module, std::size_t count)
{
    if (count == 0)
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "hud-modules-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw HostError("cannot make a folder for copies of module " + module + ": " +
                        std::strerror(errno));
    folder_ = pattern;
    const std::string name = std::filesystem::path(module).filename().string();
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const auto copy = folder_ / (std::to_string(i) + "-" + name);
            std::filesystem::copy_file(module, copy);
            paths_.push_back(copy.string());
        }
    } catch (const std::filesystem::filesystem_error &e) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw HostError("cannot copy module " + module + ": " + e.code().message());
    }
}

ModuleCopies::~ModuleCopies()
{
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

} // namespace standin
