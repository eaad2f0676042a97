/*
 * Writes files by way of a temporary neighbour and reads plain files whole within a size limit. A
 * PendingFile resolves its target and creates the temporary file on construction, takes bytes
 * through write(), and puts the file in place in commit(), which runs finish() if nobody has yet.
 * The descriptor is open exactly while fd_ is not negative, and committed_ tells the destructor
 * whether the temporary file is still there to remove. System calls go through small wrappers, so
 * the code below them is nearly the same on Windows and POSIX. Failures surface as HostError.
 */
#include "standin/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "standin/core/host_error.h"
#include "standin/core/signal_owner.h"

namespace standin {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int openNew(const char *name) { return ::_open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE); }
int openForReading(const char *name) { return ::_open(name, _O_RDONLY | _O_BINARY); }
long long writeSome(int fd, const char *p, size_t n) { return ::_write(fd, p, static_cast<unsigned>(n)); }
long long readSome(int fd, char *p, size_t n) { return ::_read(fd, p, static_cast<unsigned>(n)); }
int flushToDisk(int fd) { return ::_commit(fd); }
int closeFile(int fd) { return ::_close(fd); }
constexpr size_t kNameMax = 255;
size_t nameLimit(const fs::path &) { return kNameMax; }
long processId() { return ::_getpid(); }
#else
// O_EXCL makes the open fail if the name exists, so another file is never overwritten. The umask
// narrows 0666.
int openNew(const char *name) { return ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
// Non-blocking, so that a FIFO opens at once and is then refused.
int openForReading(const char *name) { return ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
long long writeSome(int fd, const char *p, size_t n) { return ::write(fd, p, n); }
long long readSome(int fd, char *p, size_t n) { return ::read(fd, p, n); }
int flushToDisk(int fd) { return ::fsync(fd); }
int closeFile(int fd) { return ::close(fd); }
size_t nameLimit(const fs::path &dir)
{
    // An empty directory means the current one. pathconf gives -1 on failure and also when there
    // is no limit; 255 stands in for both.
    long limit = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}
long processId() { return ::getpid(); }
#endif

// Distinct per process (its id, and a random number for a process id used
// again) and per file (a counter), so that no two writers share a
// temporary name: a signal removes it by name.
std::string uniqueSuffix()
{
    // Drawn once per process; the remainder below keeps it to ten digits at most, which leaves
    // more room for the name.
    static const unsigned long long run = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    return std::to_string(processId()) + "-" + std::to_string(run % 1000000007ULL) + "-" +
           std::to_string(counter++);
}

// ".NAME.tmp-SUFFIX", NAME cut (at a character boundary) so that the whole
// fits the directory's name limit.
std::string temporaryName(const std::string &name, size_t limit)
{
    const std::string tail = ".tmp-" + uniqueSuffix();
    size_t keep = name.size();
    if (1 + keep + tail.size() > limit) {
        // With a limit of 255 and a tail of 30 bytes, a 250-byte name is cut to 224: 1 + 224 + 30
        // = 255.
        keep = limit > 1 + tail.size() ? limit - 1 - tail.size() : 0;
        // name[keep] is the first byte dropped. If it is a UTF-8 continuation byte (10xxxxxx), the
        // cut would split a character, so it moves back to that character's start.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return "." + name.substr(0, keep) + tail;
}

// What a link finally points to, followed link by link so that a dangling
// link still names where its file goes; nothing for a loop of links.
std::optional<fs::path> resolveLinks(fs::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        // A missing path is not a symlink either, so the end of a dangling link is returned as the
        // place to create the file.
        if (!fs::is_symlink(fs::symlink_status(path, ec)))
            return path;
        fs::path to = fs::read_symlink(path, ec);
        if (ec)
            return path;
        // A relative link is read from the directory that holds the link, not from the current
        // one.
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return std::nullopt;
}

std::string describe(fs::file_type type)
{
    switch (type) {
    case fs::file_type::directory: return "a directory";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    default: return "not a plain file";
    }
}

} // namespace

std::optional<std::string> notPlainFile(const fs::path &path)
{
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    // A missing path passes too: a new target is fine, and a missing input gets its reason from
    // the failed open.
    if (!fs::exists(status) || fs::is_regular_file(status))
        return std::nullopt;
    return describe(status.type());
}

PendingFile::PendingFile(const fs::path &target) : target_(target)
{
    // Links are resolved first because the temporary file must sit beside the real file: a rename
    // cannot cross file systems.
    std::optional<fs::path> resolved = resolveLinks(target);
    if (!resolved)
        fail("too many levels of symbolic links");
    resolved_ = std::move(*resolved);
    if (auto kind = notPlainFile(resolved_))
        fail("it is " + *kind);
    fs::path dir = resolved_.parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec)
            throw HostError("cannot write " + target.string() + ": cannot create directory " +
                            dir.string() + ": " + ec.message());
    }
    temporary_ = dir / temporaryName(resolved_.filename().string(), nameLimit(dir));
    // The name is registered before the file is created, so at no moment does the file exist under
    // a name the signal side has not been given.
    removal_.emplace(temporary_.string(), RemovedOnSignal::Kind::file);
    fd_ = openNew(temporary_.string().c_str());
    if (fd_ < 0)
        fail(std::strerror(errno));
    removal_->made();
    std::error_code ec;
    // Only an existing target passes on its permissions; a new file keeps those it was created
    // with. This is done before any content is written.
    fs::file_status previous = fs::status(resolved_, ec);
    if (fs::exists(previous)) {
        fs::permissions(temporary_, previous.permissions(), ec);
        if (ec) {
            // No destructor runs for a constructor that throws.
            closeFile(fd_);
            std::error_code ignored;
            fs::remove(temporary_, ignored);
            fail("cannot give it the permissions of the file it replaces: " + ec.message());
        }
    }
}

PendingFile::~PendingFile()
{
    if (fd_ >= 0)
        closeFile(fd_);
    // Also covers a file that was finished but not committed, and one whose rename failed.
    if (!committed_) {
        std::error_code ec;
        fs::remove(temporary_, ec);
    }
}

void PendingFile::fail(const std::string &reason) const
{
    throw HostError("cannot write " + target_.string() + ": " + reason);
}

void PendingFile::write(std::string_view bytes)
{
    const char *p = bytes.data();
    size_t left = bytes.size();
    // A write may take fewer bytes than offered, so the loop advances by what was taken. An
    // interrupted call is repeated; a count of zero is an error, since retrying it could loop
    // forever.
    while (left > 0) {
        // Windows' _write takes an unsigned count.
        long long done = writeSome(fd_, p, std::min<size_t>(left, size_t{1} << 30));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            fail(done < 0 ? std::strerror(errno) : "nothing was written");
        p += done;
        left -= static_cast<size_t>(done);
    }
}

void PendingFile::finish()
{
    // Already closed, as when commit() follows a finish() made ahead of time.
    if (fd_ < 0)
        return;
    // The content must be on the disk before the rename; otherwise a crash could leave the
    // target's name on an empty or partial file.
    if (flushToDisk(fd_) != 0)
        fail(std::strerror(errno));
    // fd_ is cleared before the close, so that the destructor does not close the same number again
    // when the close reports an error. By then the number may belong to another file.
    const int fd = fd_;
    fd_ = -1;
    if (closeFile(fd) != 0)
        fail(std::strerror(errno));
}

void PendingFile::commit()
{
    finish();
    std::error_code ec;
    fs::rename(temporary_, resolved_, ec);
    if (ec)
        fail(ec.message());
    // From here the temporary name no longer exists, and the destructor must leave it alone.
    committed_ = true;
#ifndef _WIN32
    // The rename itself reaches the disk with the directory.
    const fs::path dir = resolved_.parent_path();
    // Failures in this step are not reported: the new file is already in place under its name.
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
#endif
}

void writeFileAtomically(const fs::path &path, std::string_view bytes)
{
    // If write() or commit() throws, the destructor removes the temporary file and the old content
    // of path stays.
    PendingFile file(path);
    file.write(bytes);
    file.commit();
}

std::string readWholeFile(const fs::path &path, const char *what, size_t maxBytes)
{
    const std::string name = std::string(what) + " " + path.string();
    auto fail = [&](const std::string &reason) -> HostError {
        return HostError("cannot read " + name + ": " + reason);
    };
    // This look comes before the open because opening a device can itself have effects; the fstat
    // below repeats it on what was really opened.
    if (auto kind = notPlainFile(path))
        throw fail("it is " + *kind);
    const int fd = openForReading(path.string().c_str());
    if (fd < 0)
        throw fail(std::strerror(errno));
    // Closes the descriptor on every way out, including the throws below.
    struct CloseOnExit {
        int fd;
        ~CloseOnExit() { closeFile(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) // replaced between the look and the open
        throw fail("it is not a plain file");
    const auto tooBig = [&] {
        return fail("it is more than " + std::to_string(maxBytes) + " bytes, the most a " + what +
                    " can be");
    };
    // Refused before the buffer is allocated, so a huge file costs no memory.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        throw tooBig();
    // One byte more than fstat says, so that the end is found without
    // growing the buffer (which would double a large file's memory).
    std::string bytes(static_cast<size_t>(info.st_size) + 1, '\0');
    // For a 100-byte file the buffer has 101 bytes: one read gets 100, the next asks for the last
    // byte, gets 0 and ends the loop with no growth.
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // The file may have grown since fstat: read on to its end.
            if (bytes.size() > maxBytes)
                throw tooBig();
            // Doubles, with 4096 as the least, so a file that reported size 0 does not grow byte
            // by byte. The cap is one byte over maxBytes, because filling that byte is what proves
            // the file too big.
            bytes.resize(std::min(maxBytes + 1, std::max<size_t>(bytes.size() * 2, 4096)));
        }
        long long n = readSome(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw fail(std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got > maxBytes)
        throw tooBig();
    // Drops the spare zero bytes after the content.
    bytes.resize(got);
    return bytes;
}

} // namespace standin
