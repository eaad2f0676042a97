#include "standin/files/design_file.h"

#include "standin/files/atomic_file.h"

namespace standin {

std::string readDesignFile(const std::filesystem::path &path)
{
    return readWholeFile(path, "design");
}

void writeDesignFile(const std::filesystem::path &path, std::string_view block)
{
    writeFileAtomically(path, block);
}

} // namespace standin
