// Copies of a module file under distinct names in a private temporary
// folder. The platform loader loads each name as a module of its own, with
// its own module-wide state, so each copy can serve its own Host while the
// others run on other threads.
//
// Copies rather than dlmopen namespaces: glibc has 16 namespaces in all,
// and each would load its own C and C++ runtime beside the process's.
#ifndef STANDIN_PIPELINE_MODULE_COPIES_H
#define STANDIN_PIPELINE_MODULE_COPIES_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace standin {

class ModuleCopies {
public:
    // count copies of the module. HostError when one cannot be made.
    ModuleCopies(const std::string &module, std::size_t count);
    // Removes the folder and the copies in it: once loaded, a copy needs no
    // file.
    ~ModuleCopies();
    ModuleCopies(const ModuleCopies &) = delete;
    ModuleCopies &operator=(const ModuleCopies &) = delete;

    const std::vector<std::string> &paths() const { return paths_; }

private:
    std::filesystem::path folder_;
    std::vector<std::string> paths_;
};

} // namespace standin

#endif
