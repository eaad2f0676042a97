// A fresh directory per test under the system's temporary directory,
// removed with everything in it when the test ends.
#ifndef TESTS_TEMP_DIR_H
#define TESTS_TEMP_DIR_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

// Owns one directory from construction to destruction. Files written through it go with it, so
// paths it hands out must not be used after the object ends.
class TempDir {
public:
    TempDir()
    {
        // There is no current test outside a running one, and the name then falls back to "test".
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string pattern = (std::filesystem::temp_directory_path() /
                               (std::string("hud-") + (info ? info->name() : "test") + "-XXXXXX"))
                                  .string();
        // mkdtemp makes a directory no one else has, with owner-only access.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary directory under " + pattern);
        // mkdtemp has replaced the X's in place, so pattern holds the real name only from here on.
        path_ = pattern;
    }
    ~TempDir()
    {
        // With an error code remove_all reports a failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same directory a second time, perhaps while the other is still in
    // use.
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

    std::filesystem::path write(const std::string &name, const std::string &bytes) const
    {
        std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        // Binary mode keeps CRLF as given, and the unnamed stream closes at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    static std::string read(const std::filesystem::path &p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Names in the directory (not recursive), sorted.
    std::vector<std::string> list(const std::string &sub = "") const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(path_ / sub))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no set order.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

#endif
