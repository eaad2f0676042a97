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

TEST(OutputFiles, AppearWholeAndLeaveNoTemporaryBehind)
{
    TempDir dir;
    writeDesignFile(dir / "new/dir/a.hud", "first");
    EXPECT_EQ(TempDir::read(dir / "new/dir/a.hud"), "first");
    writeDesignFile(dir / "new/dir/a.hud", std::string("sec\0nd", 6));
    EXPECT_EQ(TempDir::read(dir / "new/dir/a.hud"), std::string("sec\0nd", 6));
    EXPECT_EQ(dir.list("new/dir"), (std::vector<std::string>{"a.hud"}));
    {
        PendingFile abandoned(dir / "b.png");
        std::ofstream(abandoned.temporary()) << "partial";
        EXPECT_EQ(abandoned.temporary().parent_path(), dir.path());
    }
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"new"})) << "no b.png, no temporary";
    EXPECT_EQ(readDesignFile(dir / "new/dir/a.hud").size(), 6u);
    EXPECT_THROW(readDesignFile(dir / "none.hud"), HostError);
    EXPECT_THROW(readDesignFile(dir.path()), HostError);
}
