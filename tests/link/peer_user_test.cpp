// Linux's abstract namespace has no permissions: the agent itself refuses a host that runs
// as another user, exactly as a pipe that cannot be opened.
#ifndef _WIN32

#include <sys/wait.h>
#include <unistd.h>

#include "tests/link/test_host.h"

namespace {

constexpr uid_t other_user = 65534;  // "nobody"

// Serves `match_id` as `other_user` until the test closes `release_fd`.
[[noreturn]] void serve_as_other_user(const std::string& match_id, int ready_fd, int release_fd) {
    if (setgid(other_user) != 0 || setuid(other_user) != 0) _exit(2);
    char name[pipe_name_capacity];
    platform::Pipe* pipe = nullptr;
    if (!make_pipe_name(match_id.c_str(), name) ||
        platform::create_pipe_server(name, pipe) != platform::Result::ok)
        _exit(3);
    (void)!write(ready_fd, "x", 1);
    char unused = 0;
    (void)!read(release_fd, &unused, 1);
    _exit(0);
}

TEST(PeerUser, AHostOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a host as another user";
    const std::string match_id = unique_match_id();
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        close(release[1]);
        serve_as_other_user(match_id, ready[1], release[0]);
    }
    close(ready[1]);
    close(release[0]);
    char started = 0;
    ASSERT_EQ(read(ready[0], &started, 1), 1) << "the other user's host did not start";
    close(ready[0]);

    const std::string err_path = match_id + ".err";
    const char* args[] = {match_id.c_str()};
    platform::Process* agent = nullptr;
    ASSERT_EQ(platform::start_process(TAMO_HOMING_AGENT, args, 1, nullptr, nullptr,
                                      err_path.c_str(), agent),
              platform::Result::ok);
    int code = -1;
    EXPECT_EQ(platform::wait_process(agent, exit_timeout_ms, code), platform::Result::ok);
    platform::kill_process(agent);
    EXPECT_EQ(code, 0);
    // It waited for no answer and wrote the lines of a pipe that cannot be opened.
    EXPECT_FALSE(file_bytes(err_path).empty()) << "no console lines";
    std::remove(err_path.c_str());

    close(release[1]);
    waitpid(host, nullptr, 0);
}

}  // namespace

#endif
