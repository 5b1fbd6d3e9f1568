// Temporary folders of the tests: each one lives under $TMPDIR (/tmp when that is unset or
// empty) and is owned by a temp_dir, which removes it with everything in it when it goes out of
// scope, whether the test passed or failed. A fixture holds one as a member; a test body makes
// one on its stack.
#ifndef QUILLON_TESTS_TEMP_DIR_H
#define QUILLON_TESTS_TEMP_DIR_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// The folder temporary files go in: $TMPDIR, or /tmp.
inline std::string temp_root()
{
    const char* dir = getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// Removes path and, when it is a folder, everything below it; symbolic links are removed, not
// followed. Returns 0, or -1 when something could not be removed (the rest still is).
inline int temp_remove_tree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return -1;
    int result = 0;
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        DIR* d = opendir(path.c_str());
        if (d == nullptr)
            return -1;
        while (const struct dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(path + "/" + name);
        }
        closedir(d);
        for (const std::string& name : names)
            if (temp_remove_tree(name) != 0)
                result = -1;
    }
    return std::remove(path.c_str()) == 0 ? result : -1;
}

class temp_dir {
public:
    // Makes $TMPDIR/quillon-XXXXXX; path() is empty when that failed.
    temp_dir() : owner(getpid())
    {
        std::string pattern = temp_root() + "/quillon-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            made = name.data();
    }
    ~temp_dir() { drop(); }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    temp_dir(temp_dir&& other) : made(other.made), owner(other.owner) { other.made.clear(); }
    // Taking over another folder removes the one held until then.
    temp_dir& operator=(temp_dir&& other)
    {
        if (this != &other) {
            drop();
            made.swap(other.made);
            owner = other.owner;
        }
        return *this;
    }

    const std::string& path() const { return made; }
    // path()/name.
    std::string file(const std::string& name) const { return made + "/" + name; }

private:
    // Only the process that made the folder removes it: a death test's child or a forked helper
    // that leaves through exit() must not take it from the test that goes on.
    void drop()
    {
        if (!made.empty() && getpid() == owner)
            temp_remove_tree(made);
        made.clear();
    }
    std::string made;
    pid_t owner;
};

#endif
