// The crash report, from a probe program that installs the handler and then faults.
#include <gtest/gtest.h>

#include <cinttypes>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "host_test_util.h"

// Starts the probe as a child process for each fault and checks both how it died and what it
// wrote. run_probe redirects the child's two output streams to files, waits with a time limit and
// hands back the signal and the text; parse_report then splits the error text into a crash line
// and frames. The tests compare these with facts taken from the probe itself: the addresses it
// prints before faulting and the source lines that carry its marker comments.
extern char** environ;

namespace {

struct probe_run {
    int signal = 0; // the signal that ended the probe, 0 when it exited
    bool hung = false; // still running after the time limit, then killed
    std::string out, err;
};

// Waits for the probe for at most the given time; a probe still running then is killed.
int wait_limited(pid_t pid, int limit_ms, bool* hung)
{
    int status = 0;
    // WNOHANG makes waitpid return 0 while the probe still runs, so this polls every 10 ms; a
    // limit of 10,000 gives 1,000 sleeps before the kill.
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= limit_ms) {
            *hung = true;
            kill(pid, SIGKILL);
            // The second, blocking wait collects the killed child; status then names SIGKILL, so a
            // hung probe also fails the signal comparison.
            waitpid(pid, &status, 0);
            break;
        }
        usleep(10 * 1000);
    }
    return status;
}

probe_run run_probe(const char* how)
{
    probe_run r;
    temp_dir tmp;
    std::string dir = tmp.path();
    // Files rather than pipes, because the output is read only after the probe has ended: a full
    // pipe would block the child.
    std::string out = dir + "/out", err = dir + "/err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {(char*)HOST_CRASH_PROBE, (char*)how, nullptr};
    pid_t pid;
    if (posix_spawn(&pid, HOST_CRASH_PROBE, &fa, nullptr, argv, environ) != 0)
        return r;
    posix_spawn_file_actions_destroy(&fa);
    int status = wait_limited(pid, 10000, &r.hung);
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    auto o = read_bytes(out), e = read_bytes(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

// The source line of the probe that holds the given marker comment.
unsigned long probe_line(const char* marker)
{
    // Lines count from 1, the first match wins, and 0 means the marker is absent. Marker texts
    // must stay in step with the tests.
    auto src = read_bytes(HOST_TEST_DIR "/crash_probe.cpp");
    std::istringstream in(std::string(src.begin(), src.end()));
    std::string line;
    for (unsigned long n = 1; std::getline(in, line); n++)
        if (line.find(marker) != std::string::npos)
            return n;
    return 0;
}

// names, files and lines run in parallel: parse_frame adds one entry to each or none at all, so
// index i is the same frame in all three.
struct report {
    bool crash_line_ok = false;
    unsigned long code = 0;
    uintptr_t address = 0;
    std::vector<std::string> names, files; // per frame; file empty for the name+offset form
    std::vector<unsigned long> lines;
    std::vector<std::string> bad;          // lines in neither frame format
};

bool all_of_class(const std::string& s, const char* chars)
{
    // An empty string fails, which also keeps std::stoul from throwing on a missing number.
    return !s.empty() && s.find_first_not_of(chars) == std::string::npos;
}

// One frame line: "  NAME  FILE:LINE" or "  NAME+0xOFFSET".
bool parse_frame(const std::string& line, report* r)
{
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ')
        return false;
    std::string body = line.substr(2);
    size_t sep = body.rfind("  ");
    size_t colon = body.rfind(':');
    if (sep != std::string::npos && colon != std::string::npos && colon > sep + 2 &&
        all_of_class(body.substr(colon + 1), "0123456789")) {
        r->names.push_back(body.substr(0, sep));
        r->files.push_back(body.substr(sep + 2, colon - sep - 2));
        r->lines.push_back(std::stoul(body.substr(colon + 1)));
        return true;
    }
    size_t plus = body.rfind("+0x");
    if (plus != std::string::npos && plus > 0 &&
        all_of_class(body.substr(plus + 3), "0123456789abcdef")) {
        r->names.push_back(body.substr(0, plus));
        r->files.push_back("");
        r->lines.push_back(0);
        return true;
    }
    return false;
}

report parse_report(const std::string& err)
{
    report r;
    static const std::string head = "\n*** crash: exception ";
    // The report must be the first thing on stderr, its leading newline included; otherwise
    // crash_line_ok stays false and no frame is parsed.
    if (err.compare(0, head.size(), head) != 0)
        return r;
    size_t end = err.find('\n', head.size());
    std::string rest = err.substr(head.size(), end - head.size()); // "0000000B at 0x..."
    // The length test precedes compare and substr, which throw when the position lies past the
    // end. Code digits are upper case and address digits lower case: "0000000B at 0x4011d6" gives
    // code 11, SIGSEGV.
    if (end == std::string::npos || rest.size() < 14 || rest.compare(8, 6, " at 0x") != 0 ||
        !all_of_class(rest.substr(0, 8), "0123456789ABCDEF") ||
        !all_of_class(rest.substr(14), "0123456789abcdef"))
        return r;
    r.crash_line_ok = true;
    r.code = std::stoul(rest.substr(0, 8), nullptr, 16);
    r.address = std::stoull(rest.substr(14), nullptr, 16);
    std::istringstream in(err.substr(end + 1));
    std::string line;
    while (std::getline(in, line))
        if (!parse_frame(line, &r))
            r.bad.push_back(line);
    return r;
}

uintptr_t probe_fault_address(const std::string& out)
{
    uintptr_t a = 0;
    sscanf(out.c_str(), "fault %" SCNxPTR, &a);
    return a;
}

TEST(HostCrash, NullDereferenceReportsSignalAddressAndFrames)
{
    probe_run run = run_probe("null");
    EXPECT_EQ(run.signal, SIGSEGV);
    report r = parse_report(run.err);
    ASSERT_TRUE(r.crash_line_ok) << run.err;
    EXPECT_EQ(r.code, (unsigned long)SIGSEGV);
    uintptr_t fn = probe_fault_address(run.out);
    EXPECT_GE(r.address, fn);
    EXPECT_LT(r.address, fn + 256); // inside the faulting function
    EXPECT_TRUE(r.bad.empty()) << run.err;
    ASSERT_GE(r.names.size(), 2u) << run.err;
    EXPECT_LT(r.names.size(), 32u);
    EXPECT_EQ(r.names[0].rfind("crash_probe_fault", 0), 0u) << run.err;
    EXPECT_NE(r.files[0].find("crash_probe.cpp"), std::string::npos) << run.err;
    EXPECT_EQ(r.lines[0], probe_line("// probe: null"));
    // The probe adds 2 to the call's result, so main cannot leave its frame through a tail call.
    EXPECT_EQ(r.names[1], "main") << run.err;
    EXPECT_NE(r.files[1].find("crash_probe.cpp"), std::string::npos) << run.err;
}

TEST(HostCrash, DeepStackPrintsExactly32Frames)
{
    probe_run run = run_probe("deep");
    EXPECT_EQ(run.signal, SIGSEGV);
    report r = parse_report(run.err);
    ASSERT_TRUE(r.crash_line_ok) << run.err;
    EXPECT_TRUE(r.bad.empty()) << run.err;
    // Depth 100 makes 101 recursive frames under the faulting one; the report keeps the innermost
    // 32, one fault frame and 31 recursions.
    ASSERT_EQ(r.names.size(), 32u) << run.err;
    EXPECT_EQ(r.names[0].rfind("crash_probe_fault", 0), 0u);
    for (size_t i = 1; i < 32; i++)
        EXPECT_EQ(r.names[i].rfind("crash_probe_recurse", 0), 0u) << "frame " << i;
}

TEST(HostCrash, StackOverflowIsReportedFromTheAlternateStack)
{
    probe_run run = run_probe("overflow");
    EXPECT_EQ(run.signal, SIGSEGV);
    report r = parse_report(run.err);
    // The signal alone proves little: with no alternate stack the handler could not run and the
    // process would still end with SIGSEGV. The parsed report is the evidence.
    ASSERT_TRUE(r.crash_line_ok) << run.err;
    EXPECT_EQ(r.code, (unsigned long)SIGSEGV);
    ASSERT_EQ(r.names.size(), 32u) << run.err;
    EXPECT_EQ(r.names[0].rfind("crash_probe_overflow", 0), 0u) << run.err;
}

TEST(HostCrash, EachFatalSignalGivesItsCode)
{
    struct { const char* how; int sig; const char* marker; } cases[] = {
        {"fpe", SIGFPE, "// probe: divide"},
        {"ill", SIGILL, "// probe: trap"},
        {"bus", SIGBUS, "// probe: bus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        probe_run run = run_probe(c.how);
        EXPECT_EQ(run.signal, c.sig);
        report r = parse_report(run.err);
        ASSERT_TRUE(r.crash_line_ok) << run.err;
        EXPECT_EQ(r.code, (unsigned long)c.sig);
        EXPECT_TRUE(r.bad.empty()) << run.err;
        ASSERT_GE(r.names.size(), 2u) << run.err;
        EXPECT_EQ(r.lines[0], probe_line(c.marker)) << run.err;
    }
}

TEST(HostCrash, FrameWithoutSymbolPrintsAQuestionMark)
{
    probe_run run = run_probe("nosym");
    EXPECT_EQ(run.signal, SIGILL);
    report r = parse_report(run.err);
    ASSERT_TRUE(r.crash_line_ok) << run.err;
    uintptr_t code = 0;
    size_t at = run.out.find("code ");
    ASSERT_NE(at, std::string::npos) << run.out;
    sscanf(run.out.c_str() + at, "code %" SCNxPTR, &code);
    EXPECT_EQ(r.address, code);
    ASSERT_GE(r.names.size(), 1u) << run.err;
    // The search starts at 1 to pass the report's leading newline and finds the end of the crash
    // line. The 8 characters include the line end, so the offset must be exactly 0.
    EXPECT_EQ(run.err.substr(run.err.find('\n', 1) + 1, 8), "  ?+0x0\n") << run.err;
    EXPECT_TRUE(r.bad.empty()) << run.err;
}

// The fault reaches a thread while it is inside malloc or free, most likely holding the
// allocator's lock: the report takes no lock, so the process still ends by its signal at once.
TEST(HostCrash, FaultInsideTheAllocatorStillEndsTheProcessByItsSignal)
{
    // Where the signal lands is chance, so one run could miss the locked section; five make that
    // less likely.
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        probe_run run = run_probe("busy");
        EXPECT_FALSE(run.hung) << run.err;
        EXPECT_EQ(run.signal, SIGSEGV);
        report r = parse_report(run.err);
        ASSERT_TRUE(r.crash_line_ok) << run.err;
        EXPECT_TRUE(r.bad.empty()) << run.err;
        bool probe_frame = false;
        // The innermost frames may belong to the allocator, so the probe's function may stand
        // anywhere in the list.
        for (const std::string& name : r.names)
            probe_frame = probe_frame || name.rfind("crash_probe_allocate", 0) == 0;
        EXPECT_TRUE(probe_frame) << run.err;
    }
}

TEST(HostCrash, AbortIsNotACrash)
{
    probe_run run = run_probe("abort");
    EXPECT_EQ(run.signal, SIGABRT);
    EXPECT_EQ(run.err.find("*** crash"), std::string::npos) << run.err;
}

} // namespace
