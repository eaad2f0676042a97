/*
 * Keeps the design's last known bytes and compares them with the disk before each write. A write
 * that is refused or fails leaves known_ as it was and puts the block in unsaved_, which ends when
 * it is saved under another name, when the file is reloaded, or when a later write succeeds.
 * Errors after construction come back as sentences instead of exceptions.
 */
#include "standin/studio/design_guard.h"

#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/files/atomic_file.h"
#include "standin/files/design_file.h"
#include "standin/studio/design_folder.h"

namespace fs = std::filesystem;

namespace standin {

namespace {

// The design at path, or nothing when there is none; HostError when it is
// not a plain file or not a design (unless forced).
std::optional<std::string> readDesign(const fs::path &path, bool force, const char *forcing)
{
    std::error_code error;
    if (!fs::exists(path, error))
        return std::nullopt;
    std::string bytes = readDesignFile(path);
    if (auto problem = notADesignMessage(path, bytes); problem && !force)
        throw HostError(*problem + forcing);
    return bytes;
}

} // namespace

// readDesign uses path_ and force_, and members are initialised in the order they are declared, so
// known_ has to stay declared after both.
DesignGuard::DesignGuard(fs::path path, bool force)
    : path_(std::move(path)), force_(force),
      known_(readDesign(path_, force_, " (--force opens it as a design and saves over it)"))
{
}

std::string DesignGuard::name() const
{
    return path_.filename().string();
}

std::optional<std::string> DesignGuard::changedOnDisk() const
{
    std::error_code error;
    const fs::file_status status = fs::status(path_, error);
    if (!fs::exists(status))
        return known_ ? std::optional(name() + " is gone from the disk") : std::nullopt;
    if (auto other = notPlainFile(path_))
        return name() + " is now " + *other;
    if (!known_)
        return name() + " was made on disk by something else since the studio began";
    // Comparing sizes first avoids reading a file that must differ. If the size differs or the
    // read fails, now stays empty, and since known_ holds bytes at this point the file is reported
    // as changed.
    const auto size = fs::file_size(path_, error);
    std::optional<std::string> now;
    if (!error && size == known_->size()) {
        try {
            now = readWholeFile(path_, "design", known_->size());
        } catch (const std::exception &) {
        }
    }
    if (now != known_)
        return name() + " was changed on disk since the studio read it";
    return std::nullopt;
}

std::optional<std::string> DesignGuard::write(const std::optional<std::string> &block)
{
    if (auto why = changedOnDisk()) {
        unsaved_ = block;
        return *why + ": nothing was written. Save the result under another name, or reload " +
               name() + " from the disk and drop it";
    }
    try {
        // A missing block means the design has no file, so an existing one is removed.
        if (block)
            writeDesignFile(path_, *block);
        else
            fs::remove(path_);
    } catch (const std::exception &e) {
        unsaved_ = block;
        return std::string(e.what()) + ": save the result under another name";
    }
    // Updated only after the write has succeeded; otherwise the next check would compare the disk
    // with bytes that were not put there.
    known_ = block;
    unsaved_.reset();
    return std::nullopt;
}

std::string DesignGuard::saveUnsavedAs(const std::string &typed)
{
    if (!unsaved_)
        return "There is no unsaved result to save";
    std::string why;
    // An empty name resolves to an empty path rather than a refusal, so it gets its own sentence.
    auto target = resolveInFolder(path_.parent_path(), typed, &why);
    if (!target || target->empty())
        return target ? "Give the new file a name" : "Not saved: " + why;
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is missing also counts as an
    // existing name.
    if (fs::exists(fs::symlink_status(*target, error)))
        return "Not saved: " + quote(typed) + " exists; choose a name no file has";
    try {
        writeDesignFile(*target, *unsaved_);
    } catch (const std::exception &e) {
        return std::string("Not saved: ") + e.what();
    }
    unsaved_.reset();
    return "Saved the result as " + typed + "; " + name() + " was left as it is on disk";
}

std::string DesignGuard::reload()
{
    try {
        // If readDesign throws, the assignment does not happen, and both known_ and the unsaved
        // result are kept.
        known_ = readDesign(path_, force_, " (--force opens it as one)");
    } catch (const std::exception &e) {
        return std::string("Not reloaded: ") + e.what();
    }
    unsaved_.reset();
    return known_ ? "Reloaded " + name() + " from the disk" : name() + " is gone: a new design";
}

} // namespace standin
