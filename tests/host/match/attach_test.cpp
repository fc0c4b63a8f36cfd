// tamo_match --attach: the seat's agent is started by hand, here by the test itself once it has
// read the match id tamo_match printed; the match is played to its end, says so, and is the
// same game as with the agent started by tamo_match.
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/host/match/match_helpers.h"

namespace {

// The value of "key":"..." in a JSON text, or "".
std::string json_string(const std::string& text, const std::string& key) {
    // Only string values match, because the needle ends with the opening quote. For example, key
    // replay_hash in "replay_hash":"abc" yields abc.
    const std::string start = "\"" + key + "\":\"";
    const size_t at = text.find(start);
    if (at == std::string::npos) return "";
    const size_t from = at + start.size();
    // Reads up to the next quote. With no closing quote, find gives npos and the rest of the text
    // is returned.
    return text.substr(from, text.find('"', from) - from);
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Each search restarts one past the previous hit, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The match id in tamo_match's "... match id ID" line, once it has been written.
std::string printed_match_id(const std::string& err_path, int wait_ms) {
    // Polls the error file every 20 ms until the id line appears or wait_ms runs out.
    const int64_t deadline = platform::monotonic_ms() + wait_ms;
    while (platform::remaining_ms(deadline) > 0) {
        const std::string text = read_output(err_path);
        const size_t at = text.find("match id ");
        // The line counts only once its newline has been written, so an id still being written is
        // never returned.
        const size_t end = at == std::string::npos ? at : text.find('\n', at);
        // 9 is the length of "match id ".
        if (end != std::string::npos) return text.substr(at + 9, end - at - 9);
        platform::sleep_ms(20);
    }
    return "";
}

TEST(Attach, AnAgentStartedByHandPlaysTheMatchToItsEnd) {
    const std::string dir = fresh_dir("attach");
    // Both runs share these words, so the attached run and the started run play the same seeded
    // game.
    const std::vector<std::string> game = {"--agent0",     TAMO_HOMING_AGENT,
                                           "--seed",       "2",
                                           "--ticks",      "200",
                                           "--turn-ms",    std::to_string(unmissed_turn_ms),
                                           "--connect-ms", std::to_string(connect_ms),
                                           "--json"};
    std::vector<std::string> words = {"--attach", "0", "--out", dir + "/attached"};
    words.insert(words.end(), game.begin(), game.end());
    // args points into the strings held by words. When words is reassigned below, args is cleared
    // and rebuilt before it is used again.
    std::vector<const char*> args;
    for (const std::string& word : words) args.push_back(word.c_str());
    fs::create_directories(dir);
    const std::string out_path = dir + "/match.out";
    const std::string err_path = dir + "/match.err";
    platform::Process* host = nullptr;
    ASSERT_EQ(platform::start_process(TAMO_MATCH, args.data(), static_cast<int>(args.size()),
                                      nullptr, out_path.c_str(), err_path.c_str(), host),
              platform::Result::ok);

    // Nothing connects for a while: an attached seat has no connect deadline.
    const std::string id = printed_match_id(err_path, 60000);
    ASSERT_FALSE(id.empty()) << read_output(err_path);
    // Waits past connect_ms. A zero-length wait must then time out, showing that the host is still
    // running with no agent connected.
    platform::sleep_ms(connect_ms + 500);
    int code = -1;
    ASSERT_EQ(platform::wait_process(host, 0, code), platform::Result::timeout)
        << "tamo_match did not wait for the agent:\n"
        << read_output(err_path);
    const std::string err = read_output(err_path);
    // The host is expected to print a debugger command line naming the agent and the match id.
    EXPECT_NE(err.find("gdb --args " + std::string(TAMO_HOMING_AGENT) + " " + id),
              std::string::npos)
        << err;

    // The agent's only argument is the match id read from the host's output.
    const char* agent_args[] = {id.c_str()};
    platform::Process* agent = nullptr;
    ASSERT_EQ(platform::start_process(TAMO_HOMING_AGENT, agent_args, 1, nullptr, nullptr,
                                      (dir + "/agent.err").c_str(), agent),
              platform::Result::ok);
    EXPECT_EQ(platform::wait_process(host, 240000, code), platform::Result::ok);
    // Killing after the wait ensures a host that timed out is not left running.
    platform::kill_process(host);
    int agent_code = -1;
    EXPECT_EQ(platform::wait_process(agent, 20000, agent_code), platform::Result::ok);
    platform::kill_process(agent);
    EXPECT_EQ(code, 0) << read_output(err_path);
    EXPECT_EQ(agent_code, 0);

    const std::string summary = read_output(out_path);
    // Two "played" outcomes and two zero differing_ticks mean one of each per seat, while only
    // seat 0 is marked attached.
    EXPECT_EQ(count_of(summary, "\"outcome\":\"played\""), 2u) << summary;
    EXPECT_EQ(count_of(summary, "\"attached\":true"), 1u) << summary;
    EXPECT_EQ(count_of(summary, "\"differing_ticks\":0"), 2u) << summary;
    EXPECT_NE(summary.find("\"ticks_played\":200"), std::string::npos) << summary;
    const std::string replay = read_file(dir + "/attached/replay.jsonl");
    // The replay header is its first line, up to the first newline.
    const std::string header = replay.substr(0, replay.find('\n'));
    EXPECT_EQ(count_of(header, "\"attached\":true"), 1u) << header;

    // The same game as when tamo_match starts both agents.
    words = {"--out", dir + "/started"};
    words.insert(words.end(), game.begin(), game.end());
    args.clear();
    for (const std::string& word : words) args.push_back(word.c_str());
    ASSERT_EQ(run_program(TAMO_MATCH, args, dir + "/started.out", dir + "/started.err"), 0);
    const std::string started = read_output(dir + "/started.out");
    EXPECT_EQ(count_of(started, "\"attached\":true"), 0u);
    EXPECT_EQ(json_string(summary, "replay_hash"), json_string(started, "replay_hash"));
    // Without this check, two empty hashes would pass the comparison above.
    EXPECT_FALSE(json_string(started, "replay_hash").empty()) << started;
    fs::remove_all(dir);
}

}  // namespace
