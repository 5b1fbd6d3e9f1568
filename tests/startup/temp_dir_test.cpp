// The tests' temporary folders: made under $TMPDIR, removed whole by their owner, symbolic links
// removed but not followed, and never removed by a forked child.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_files.h"

namespace {

// Checks that a temp_dir makes its folder under $TMPDIR, removes it when its owner ends or takes
// over another, and leaves alone what it does not own. Tests keep a copy of the path, let the
// owner go, then ask exists, which uses lstat so that a link counts by itself, whatever its
// target. Where TMPDIR matters, a tmpdir_setting changes it for one scope.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Sets TMPDIR for the life of the object and puts the old value back.
class tmpdir_setting {
public:
    explicit tmpdir_setting(const char* value)
    {
        const char* old = getenv("TMPDIR");
        had = old != nullptr;
        // Copied before setenv or unsetenv runs, as either may invalidate the string getenv
        // returned.
        saved = old ? old : "";
        if (value)
            setenv("TMPDIR", value, 1);
        else
            unsetenv("TMPDIR");
    }
    ~tmpdir_setting()
    {
        if (had)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    // Tells an unset TMPDIR from an empty one, since saved is "" for both.
    bool had;
    std::string saved;
};

TEST(TempDir, RootIsTmpdirOrTmp)
{
    struct { const char* tmpdir; const char* root; } cases[] = {
        {nullptr, "/tmp"}, {"", "/tmp"}, {"/some/where", "/some/where"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir ? c.tmpdir : "(unset)");
        // Lives for one pass of the loop, so the old value is back before the next row.
        tmpdir_setting setting(c.tmpdir);
        EXPECT_EQ(temp_root(), c.root);
    }
}

TEST(TempDir, FolderIsMadeUnderTmpdirAndRemovedWithEverythingInIt)
{
    temp_dir outer;
    ASSERT_NE(outer.path(), "");
    // Declared after outer, so outer still goes under the caller's TMPDIR and is removed only
    // after the setting is undone.
    tmpdir_setting setting(outer.path().c_str());
    std::string made;
    {
        temp_dir tmp;
        made = tmp.path();
        // rfind with position 0 looks only at the start, so 0 means that made begins with this
        // prefix.
        ASSERT_EQ(made.rfind(outer.path() + "/quillon-", 0), 0u) << made;
        ASSERT_TRUE(exists(made));
        EXPECT_EQ(tmp.file("a.bin"), made + "/a.bin");
        std::string deep = made + "/sub/deeper";
        ASSERT_EQ(mkdir((made + "/sub").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
        write_file(tmp.file("a.bin"), "a");
        write_file(deep + "/b.bin", "b");
        ASSERT_EQ(mkfifo((deep + "/fifo").c_str(), 0600), 0);
    }
    EXPECT_FALSE(exists(made));
}

TEST(TempDir, SymbolicLinksAreRemovedNotFollowed)
{
    temp_dir outside, tmp;
    ASSERT_NE(outside.path(), "");
    ASSERT_NE(tmp.path(), "");
    // The link targets lie in a second temp_dir, so a removal that followed a link would show as a
    // loss there.
    std::string kept_file = outside.file("kept.bin"), kept_folder = outside.file("kept");
    write_file(kept_file, "x");
    ASSERT_EQ(mkdir(kept_folder.c_str(), 0700), 0);
    write_file(kept_folder + "/inside.bin", "y");
    ASSERT_EQ(symlink(kept_file.c_str(), tmp.file("to-file").c_str()), 0);
    ASSERT_EQ(symlink(kept_folder.c_str(), tmp.file("to-folder").c_str()), 0);
    // Removal has to use lstat: stat would fail on this link, and the folder, still not empty,
    // would stay.
    ASSERT_EQ(symlink("/nonexistent", tmp.file("dangling").c_str()), 0);
    std::string made = tmp.path();
    // Move assignment drops the old folder while the test goes on; tmp then owns a new one.
    tmp = temp_dir();
    EXPECT_FALSE(exists(made));
    EXPECT_TRUE(exists(kept_file));
    EXPECT_TRUE(exists(kept_folder + "/inside.bin"));
}

TEST(TempDir, TakingOverAFolderRemovesTheOldOneOnly)
{
    temp_dir a, b;
    std::string first = a.path(), second = b.path();
    ASSERT_NE(first, "");
    ASSERT_NE(second, "");
    a = std::move(b);
    EXPECT_FALSE(exists(first));
    EXPECT_EQ(a.path(), second);
    // The path moved along with the ownership, so the destructor of b has nothing to remove.
    EXPECT_EQ(b.path(), "");
    {
        temp_dir c(std::move(a));
        EXPECT_EQ(c.path(), second);
    }
    EXPECT_FALSE(exists(second));
}

TEST(TempDir, MissingTmpdirGivesNoFolder)
{
    temp_dir outer;
    ASSERT_NE(outer.path(), "");
    std::string missing = outer.file("none");
    tmpdir_setting setting(missing.c_str());
    temp_dir tmp;
    EXPECT_EQ(tmp.path(), "");
    // The missing parent is not created either.
    EXPECT_FALSE(exists(missing));
}

// A child of a fork that drops its copy of the owner leaves the folder to the parent.
TEST(TempDir, ForkedChildLeavesTheFolder)
{
    temp_dir tmp;
    ASSERT_NE(tmp.path(), "");
    std::string made = tmp.path();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        { temp_dir taken(std::move(tmp)); }
        // The move copied the parent's pid as owner, so the destructor of taken removed nothing.
        // _exit skips the remaining destructors and the test runner's exit work; the exit status
        // carries the result to the parent.
        _exit(exists(made) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(exists(made));
}

} // namespace
