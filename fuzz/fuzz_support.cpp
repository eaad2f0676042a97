#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "hud-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            fail("cannot make a scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

} // namespace

standin::Host &loadedModule()
{
    // Never destroyed: the module stays mapped while the fuzzer reads its
    // coverage counters, up to the process's end.
    static standin::Host *host = new standin::Host(standin::HostOptions{.echoMessages = false});
    return *host;
}

const fs::path &scratch()
{
    static ScratchFolder folder;
    return folder.path();
}

void fail(const std::string &what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

} // namespace fuzz
