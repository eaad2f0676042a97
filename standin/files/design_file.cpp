#include "standin/files/design_file.h"

#include "standin/files/atomic_file.h"

namespace standin {

std::string readDesignFile(const std::filesystem::path &path)
{
    // A design is one 4096-byte block; anything far bigger is some other file.
    return readWholeFile(path, "design", size_t{1} << 20);
}

void writeDesignFile(const std::filesystem::path &path, std::string_view block)
{
    writeFileAtomically(path, block);
}

} // namespace standin
