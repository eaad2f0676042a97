// A small tmpfs mounted on a folder of the test's own (tests run as root),
// unmounted when done; mounted() says whether the machine allowed it.
#ifndef TESTS_TMPFS_MOUNT_H
#define TESTS_TMPFS_MOUNT_H

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

class TmpfsMount {
public:
    TmpfsMount(const std::filesystem::path &where, unsigned long flags = 0) : where_(where)
    {
        std::filesystem::create_directories(where);
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | flags,
                           "size=64k,mode=0755") == 0;
        if (!mounted_)
            reason_ = std::strerror(errno);
    }
    ~TmpfsMount()
    {
        if (mounted_)
            ::umount2(where_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool mounted() const { return mounted_; }
    const std::string &reason() const { return reason_; }

    // Writes a filler file until no byte more fits.
    void fill() const
    {
        std::ofstream filler(where_ / "filler", std::ios::binary);
        const std::string chunk(512, 'x');
        while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size())))
            filler.flush();
    }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
    std::string reason_;
};

#endif
