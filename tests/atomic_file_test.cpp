// Whole-or-nothing output files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "standin/core/host_error.h"
#include "standin/files/atomic_file.h"
#include "standin/files/design_file.h"
#include "temp_dir.h"

using namespace standin;

// Writes one target twice, so the second call has to replace an existing file, then drops a
// PendingFile uncommitted.
TEST(OutputFiles, AppearWholeAndLeaveNoTemporaryBehind)
{
    TempDir dir;
    writeDesignFile(dir / "new/dir/a.hud", "first");
    EXPECT_EQ(TempDir::read(dir / "new/dir/a.hud"), "first");
    // The length is explicit because the bytes hold a NUL: built from the bare literal, the string
    // would stop after "sec", 3 bytes instead of 6.
    writeDesignFile(dir / "new/dir/a.hud", std::string("sec\0nd", 6));
    EXPECT_EQ(TempDir::read(dir / "new/dir/a.hud"), std::string("sec\0nd", 6));
    EXPECT_EQ(dir.list("new/dir"), (std::vector<std::string>{"a.hud"}));
    {
        // Leaving this scope without commit() runs the destructor, which has to remove the partial
        // temporary before the listing below.
        PendingFile abandoned(dir / "b.png");
        std::ofstream(abandoned.temporary()) << "partial";
        // A rename replaces a target in one step only within one file system, hence the same
        // folder.
        EXPECT_EQ(abandoned.temporary().parent_path(), dir.path());
    }
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"new"})) << "no b.png, no temporary";
    EXPECT_EQ(readDesignFile(dir / "new/dir/a.hud").size(), 6u);
    EXPECT_THROW(readDesignFile(dir / "none.hud"), HostError);
    // Unlike none.hud, this path exists but is a folder.
    EXPECT_THROW(readDesignFile(dir.path()), HostError);
}

// A file finished ahead (flushed and closed, as the parallel render does
// off the in-order commit) is still hidden until commit, and still removed
// when it is abandoned; nothing can be written to it after.
TEST(OutputFiles, FinishedAheadStayHiddenUntilCommitted)
{
    struct Case {
        const char *name;
        bool commit;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases = {
        {"kept.png", true, {"kept.png"}},
        {"dropped.png", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        {
            PendingFile file(out / c.name);
            file.write("whole");
            file.finish();
            file.finish(); // twice is harmless
            EXPECT_EQ(out.list().size(), 1u) << "only the temporary";
            EXPECT_FALSE(std::filesystem::exists(out / c.name));
            // Read through a separate handle while the object lives, so the bytes must have left
            // its buffer.
            EXPECT_EQ(TempDir::read(file.temporary()), "whole");
            EXPECT_THROW(file.write("more"), HostError);
            if (c.commit) {
                file.commit();
            }
        }
        // Listed after the destructor has run: finish() alone must not publish dropped.png.
        EXPECT_EQ(out.list(), c.listed);
        if (c.commit) {
            EXPECT_EQ(TempDir::read(out / c.name), "whole");
        }
    }
}
