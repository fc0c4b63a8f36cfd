// What the whole-match tests share: the programs they play, folders of their own, a match's
// settings and a match played with the checks every match of our editions must pass.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/match/match_runner.h"
#include "platform/process.h"

namespace fs = std::filesystem;

#ifdef _WIN32
inline constexpr const char* exe = ".exe";
inline constexpr int32_t connect_ms = 20000;  // a Wine process can take seconds to start
#else
inline constexpr const char* exe = "";
inline constexpr int32_t connect_ms = 3000;
#endif

// A turn deadline that no answer should miss. Sanitized agents answer many times slower and
// a loaded machine can hold one up for a second, so a sanitized build waits longer; the match
// still runs as fast as the agents answer.
#ifdef __SANITIZE_ADDRESS__
inline constexpr int32_t unmissed_turn_ms = 10000;
#else
inline constexpr int32_t unmissed_turn_ms = 1000;
#endif

inline std::string fake_agent(const char* mode) {
    return std::string(TAMO_FAKES_DIR) + "/fake_" + mode + exe;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program's printed output, with Windows line ends ("\r\n" from a text-mode stream) as "\n".
inline std::string read_output(const std::string& path) {
    std::string text = read_file(path);
    std::erase(text, '\r');
    return text;
}

inline int count_lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n' ? 1 : 0;
    return n;
}

// Our editions' programs are checked against their edition, as tamo_match does by default.
inline std::optional<Edition> edition_of(const std::string& agent) {
    if (agent == TAMO_HOMING_AGENT) return Edition::homing;
    if (agent == TAMO_CHASE_AGENT) return Edition::chase;
    return std::nullopt;
}

inline std::string fresh_dir(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("tamo_host_" + name + "_" + std::to_string(platform::current_process_id()));
    fs::remove_all(dir);
    return dir.string();
}

inline MatchSettings match_settings(const std::string& agent0, const std::string& agent1,
                                    const std::string& name, int32_t ticks, int32_t turn_ms,
                                    uint64_t seed = 5) {
    MatchSettings settings;
    settings.seed = seed;
    settings.ticks = ticks;
    settings.turn_ms = turn_ms;
    settings.connect_ms = connect_ms;
    settings.agents[0] = agent0;
    settings.agents[1] = agent1;
    settings.editions[0] = edition_of(agent0);
    settings.editions[1] = edition_of(agent1);
    settings.out_dir = fresh_dir(name);
    return settings;
}

// In a sanitized build an agent reports a fault on its standard error, and a leak only as it
// ends, which the match's grace period leaves it time to do; its exit code is seen by no one.
inline bool has_sanitizer_report(const std::string& errors) {
    return errors.find("runtime error") != std::string::npos ||
           errors.find("Sanitizer") != std::string::npos;
}

inline MatchReport play(const MatchSettings& settings) {
    MatchReport report;
    std::string error;
    EXPECT_TRUE(run_match(settings, report, error)) << error;
    for (int seat = 0; seat < seat_count; ++seat) {
        const std::string& agent = settings.agents[seat];
        if (!edition_of(agent)) continue;
        const std::string errors = read_file(report.teams[seat].stderr_path);
        EXPECT_FALSE(has_sanitizer_report(errors)) << agent << ":\n" << errors;
        // Our editions send exactly the commands the host recomputes, whatever the pace.
        EXPECT_EQ(report.teams[seat].checked_against, edition_of(agent));
        EXPECT_EQ(report.teams[seat].differing_count, 0) << agent;
    }
    return report;
}

inline std::string agent_file(const TeamReport& team, const char* extension) {
    return (fs::path(team.stderr_path).parent_path() / (team.match_id + extension)).string();
}

// Runs a program to its end with its standard output and error in files; its exit code.
inline int run_program(const std::string& program, std::vector<const char*> args,
                       const std::string& out_path, const std::string& err_path) {
    platform::Process* child = nullptr;
    if (platform::start_process(program.c_str(), args.data(), static_cast<int>(args.size()),
                                nullptr, out_path.c_str(), err_path.c_str(),
                                child) != platform::Result::ok) {
        return -1000;
    }
    int code = -1;
    const bool ended = platform::wait_process(child, 240000, code) == platform::Result::ok;
    platform::kill_process(child);
    return ended ? code : -1001;
}
