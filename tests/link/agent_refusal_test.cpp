// Started without a usable host or match id, the agent writes the two console lines on
// standard error, nothing on standard output, and exits with 0.
#include <cstdio>
#include <string>

#include "tests/link/test_host.h"

namespace {

#ifdef _WIN32
// GBK, with the C runtime's line end.
const std::string console_lines =
    "\xBB\xB6\xD3\xAD\xB2\xCE\xBC\xD3\xB5\xDA\xCA\xAE\xCB\xC4\xBD\xEC"
    "Zarn"
    "\xB3\xCC\xD0\xF2\xC9\xE8\xBC\xC6\xB4\xF3\xC8\xFC\xA3\xA1\r\n"
    "\xC7\xEB\xCA\xB9\xD3\xC3"
    "Zarn"
    "\xC6\xBD\xCC\xA8\xB4\xF2\xBF\xAA\xB4\xCB\xB3\xCC\xD0\xF2\xA3\xA1\r\n";
#else
const std::string console_lines =
    "\xE6\xAC\xA2\xE8\xBF\x8E\xE5\x8F\x82\xE5\x8A\xA0\xE7\xAC\xAC\xE5\x8D\x81\xE5\x9B\x9B\xE5\xB1"
    "\x8A"
    "Zarn"
    "\xE7\xA8\x8B\xE5\xBA\x8F\xE8\xAE\xBE\xE8\xAE\xA1\xE5\xA4\xA7\xE8\xB5\x9B\xEF\xBC\x81\n"
    "\xE8\xAF\xB7\xE4\xBD\xBF\xE7\x94\xA8"
    "Zarn"
    "\xE5\xB9\xB3\xE5\x8F\xB0\xE6\x89\x93\xE5\xBC\x80\xE6\xAD\xA4"
    "\xE7\xA8\x8B\xE5\xBA\x8F\xEF\xBC\x81\n";
#endif

struct RefusedRun {
    const char* what;
    std::vector<std::string> args;
    bool host_serves_first_arg;  // a pipe of that id exists: refusal must not depend on it
};

std::vector<RefusedRun> refused_runs() {
    const std::string valid = unique_match_id();
    return {
        {"no host", {valid}, false},
        {"no argument", {}, false},
        {"two arguments", {unique_match_id(), "1-1"}, true},
        {"empty id", {""}, false},
        // Unique like the others, so that parallel runs never share the pipe.
        {"86 characters", {(unique_match_id() + std::string(86, 'a')).substr(0, 86)}, true},
        {"space", {"a b"}, false},
        {"slash", {"a/b"}, false},
        {"backslash", {"a\\b"}, false},
        {"dot", {"a.b"}, false},
        {"non-ASCII letter", {"\xC3\xA9t\xC3\xA9"}, false},
    };
}

class AgentRefusal : public testing::TestWithParam<Edition> {};

TEST_P(AgentRefusal, WritesTheTwoLinesAndExitsWithZero) {
    for (const RefusedRun& run : refused_runs()) {
        SCOPED_TRACE(run.what);
        platform::Pipe* pipe = nullptr;
        if (run.host_serves_first_arg) {
            // Spelled out here: the protocol makes no name for an id it refuses.
            const std::string name = "\\\\.\\pipe\\TAMO" + run.args[0] + "\\";
            ASSERT_EQ(platform::create_pipe_server(name.c_str(), pipe), platform::Result::ok);
        }
        const std::string out_path = unique_match_id() + ".out";
        const std::string err_path = unique_match_id() + ".err";
        std::vector<const char*> args;
        for (const std::string& a : run.args) args.push_back(a.c_str());
        platform::Process* child = nullptr;
        ASSERT_EQ(platform::start_process(GetParam().agent_path, args.data(),
                                          static_cast<int>(args.size()), nullptr, out_path.c_str(),
                                          err_path.c_str(), child),
                  platform::Result::ok);
        int code = -1;
        EXPECT_EQ(platform::wait_process(child, exit_timeout_ms, code), platform::Result::ok);
        platform::kill_process(child);
        EXPECT_EQ(code, 0);
        const std::vector<uint8_t> err = file_bytes(err_path);
        EXPECT_EQ(std::string(err.begin(), err.end()), console_lines);
        EXPECT_TRUE(file_bytes(out_path).empty());
        if (run.host_serves_first_arg) {
            EXPECT_NE(platform::accept_pipe_client(pipe, 0), platform::Result::ok)
                << "it connected";
        }
        platform::close_pipe(pipe);
        std::remove(out_path.c_str());
        std::remove(err_path.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(BothEditions, AgentRefusal, testing::ValuesIn(both_editions()),
                         edition_name);

}  // namespace
