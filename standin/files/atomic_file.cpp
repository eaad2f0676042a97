#include "standin/files/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#include "standin/core/host_error.h"

namespace standin {

namespace fs = std::filesystem;

namespace {

// Distinct per process (random) and per file (counter), so two runs writing
// into one directory never share a temporary name.
std::string uniqueSuffix()
{
    static const unsigned long long run = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    return std::to_string(run % 1000000007ULL) + "-" + std::to_string(counter++);
}

} // namespace

PendingFile::PendingFile(const fs::path &target) : target_(target)
{
    fs::path dir = target.parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec)
            throw HostError("cannot create directory " + dir.string() + ": " + ec.message());
    }
    temporary_ = dir / ("." + target.filename().string() + ".tmp-" + uniqueSuffix());
}

PendingFile::~PendingFile()
{
    if (!committed_) {
        std::error_code ec;
        fs::remove(temporary_, ec);
    }
}

void PendingFile::commit()
{
    std::error_code ec;
    fs::rename(temporary_, target_, ec);
    if (ec)
        throw HostError("cannot write " + target_.string() + ": " + ec.message());
    committed_ = true;
}

void writeFileAtomically(const fs::path &path, std::string_view bytes)
{
    PendingFile file(path);
    {
        std::ofstream out(file.temporary(), std::ios::binary | std::ios::trunc);
        if (!out)
            throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
            throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
    }
    file.commit();
}

std::string readWholeFile(const fs::path &path, const char *what)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        throw HostError(std::string("cannot read ") + what + " " + path.string() +
                        ": it is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw HostError(std::string("cannot read ") + what + " " + path.string() + ": " +
                        std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw HostError(std::string("cannot read ") + what + " " + path.string());
    return std::move(text).str();
}

} // namespace standin
