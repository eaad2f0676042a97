// Copies of a module file that the platform loader loads as modules of
// their own, each with its own module-wide state, so that each copy can
// serve its own Host while the others run on other threads.
//
// Each copy is an anonymous in-memory file, loaded by its /proc/self/fd
// name: it has no name in any folder, so nothing is left behind however the
// process ends, and a full or missing temporary folder does not matter.
// Copies rather than dlmopen namespaces: glibc has 16 namespaces in all,
// and each would load its own C and C++ runtime beside the process's.
#ifndef STANDIN_PIPELINE_MODULE_COPIES_H
#define STANDIN_PIPELINE_MODULE_COPIES_H

#include <cstddef>
#include <string>
#include <vector>

namespace standin {

class ModuleCopies {
public:
    // count copies of the module. HostError when one cannot be made.
    ModuleCopies(const std::string &module, std::size_t count);
    // Closes the copies. The loader finds a loaded module by its name, and a
    // closed copy's name is free for the next file opened: keep this object
    // until every module loaded from it is unloaded.
    ~ModuleCopies();
    ModuleCopies(const ModuleCopies &) = delete;
    ModuleCopies &operator=(const ModuleCopies &) = delete;

    // The names to load the copies by.
    const std::vector<std::string> &paths() const { return paths_; }

private:
    std::vector<int> files_;
    std::vector<std::string> paths_;
};

} // namespace standin

#endif
