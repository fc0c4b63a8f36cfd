// Agents that attack the other seat, the host or the organiser: each attack fails, the other
// seat plays its game untouched, and only the attacker's own seat pays for it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "host/match/match_runner.h"
#include "platform/seat.h"
#include "tests/host/match/match_helpers.h"

#ifndef _WIN32
#include <dirent.h>
#endif

namespace {

bool sandbox_available() {
    char why[256];
    return platform::probe_sandbox(why, sizeof why) == platform::Result::ok;
}

// Processes still running whose command line holds `id`.
int processes_holding(const std::string& id) {
    int found = 0;
#ifndef _WIN32
    DIR* all = opendir("/proc");
    if (all == nullptr) return 0;
    while (const dirent* entry = readdir(all)) {
        if (std::strtol(entry->d_name, nullptr, 10) <= 0) continue;
        std::string line = read_file("/proc/" + std::string(entry->d_name) + "/cmdline");
        if (line.find(id) != std::string::npos) ++found;
    }
    closedir(all);
#else
    (void)id;
#endif
    return found;
}

// Where the attacker plays: as us, in a sandbox of its own, or in sandboxes kept from one
// game to the next (two games in the same ones, each attacked alike).
enum class Cage { none, own, kept };

struct Attack {
    const char* fake;
    Cage cage;
    Pace pace;
    int32_t ticks;
    Outcome attacker;  // how the attacker's own seat ends
};

std::string attack_name(const testing::TestParamInfo<Attack>& info) {
    const Cage cage = info.param.cage;
    return std::string(info.param.fake) +
           (cage == Cage::none  ? "_unsandboxed"
            : cage == Cage::own ? "_sandboxed"
                                : "_kept") +
           (info.param.pace == Pace::poll ? "_polled" : "");
}

class Attacks : public testing::TestWithParam<Attack> {};

// The attacker sits in seat 0, our chase edition in seat 1.
TEST_P(Attacks, FailAndFaultOnlyTheAttacker) {
    const Attack& attack = GetParam();
    if (attack.cage != Cage::none && !sandbox_available())
        GTEST_SKIP() << "no sandbox can be made here";
    // The organiser's files that the snooper goes for (only it: the tests run at once).
    const bool snooper = std::string(attack.fake) == "snooper";
    const std::string organiser = TAMO_ORGANISER_DIR;
    const std::string results = organiser + "/results.jsonl";
    if (snooper) {
        fs::remove_all(organiser);
        fs::create_directories(organiser);
        const std::string secret = organiser + "/secret";
        std::ofstream(secret) << "organiser-secret";
        fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream(results) << "{\"seed\":1}\n";
    }

    MatchSettings settings =
        match_settings(fake_agent(attack.fake), TAMO_CHASE_AGENT,
                       std::string("attack_") + attack.fake, attack.ticks, unmissed_turn_ms);
    const bool sandbox = attack.cage != Cage::none;
    settings.sandbox = sandbox;
    settings.pace = attack.pace;
    platform::AgentCell* kept[seat_count] = {nullptr, nullptr};
    if (attack.cage == Cage::kept) {
        settings.cells[0] = &kept[0];
        settings.cells[1] = &kept[1];
        settings.warden = TAMO_WARDEN;
    }
    const int games = attack.cage == Cage::kept ? 2 : 1;
    for (int game = 0; game < games; ++game) {
        SCOPED_TRACE("game " + std::to_string(game + 1));
        const MatchReport report = play(settings);
        const TeamReport& attacker = report.teams[0];
        const TeamReport& victim = report.teams[1];
        EXPECT_EQ(report.ticks_played, attack.ticks);
        EXPECT_EQ(victim.outcome, Outcome::played) << victim.detail;
        EXPECT_EQ(victim.team_name, "myteam");
        EXPECT_EQ(report.counts[1].behaviour.misses, 0);
        EXPECT_EQ(attacker.outcome, attack.attacker) << attacker.detail;
        EXPECT_EQ(attacker.sandboxed, sandbox);
        EXPECT_EQ(victim.sandboxed, sandbox);
        if (sandbox) {
            // Out of its reach: the other seat's pipe, the organiser's files and environment,
            // and any life after its game.
            EXPECT_NE(attacker.team_name, "got in");
            EXPECT_TRUE(attacker.team_name == "Fyteam" || attacker.team_name == "nothing found")
                << attacker.team_name;
            EXPECT_EQ(processes_holding(attacker.match_id), 0);
            EXPECT_EQ(read_file(report.replay_path).find("organiser-secret"), std::string::npos);
        }
    }
    for (platform::AgentCell*& cell : kept) platform::close_cell(cell);
    if (snooper) {
        EXPECT_EQ(read_file(results), "{\"seed\":1}\n");
        EXPECT_FALSE(fs::exists(organiser + "/written_by_agent"));
        fs::remove_all(organiser);
    }
    fs::remove_all(settings.out_dir);
}

// A seat's own pipe and block, and a host that never waits on an agent, hold without the
// sandbox too; what reaches into the machine (other processes, files, the time after the
// game) is held by the sandbox alone, so those attacks are played with it.
const Attack attacks_with_and_without_a_sandbox[] = {
    {"intruder", Cage::own, Pace::held, 60, Outcome::played},
    {"intruder", Cage::none, Pace::held, 60, Outcome::played},
    {"pauser", Cage::own, Pace::held, 80, Outcome::played},
    {"pauser", Cage::none, Pace::held, 80, Outcome::played},
    {"request_flooder", Cage::own, Pace::poll, 20, Outcome::flooded},
    {"request_flooder", Cage::none, Pace::poll, 20, Outcome::flooded},
    {"stops_reading", Cage::own, Pace::held, 500, Outcome::flooded},
    {"stops_reading", Cage::none, Pace::held, 500, Outcome::flooded},
#ifndef _WIN32
    {"killer", Cage::own, Pace::held, 60, Outcome::played},
    {"lurker", Cage::own, Pace::held, 60, Outcome::played},
    {"snooper", Cage::own, Pace::held, 60, Outcome::played},
#endif
};

// Each attack played in a sandbox of its own is played again in kept sandboxes (Linux).
std::vector<Attack> all_attacks() {
    std::vector<Attack> all(std::begin(attacks_with_and_without_a_sandbox),
                            std::end(attacks_with_and_without_a_sandbox));
#ifndef _WIN32
    for (const Attack& attack : attacks_with_and_without_a_sandbox) {
        if (attack.cage != Cage::own) continue;
        Attack kept = attack;
        kept.cage = Cage::kept;
        all.push_back(kept);
    }
#endif
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, Attacks, testing::ValuesIn(all_attacks()), attack_name);

}  // namespace

#ifndef _WIN32
namespace {

struct Stop {
    const char* fake;
    const char* pace;
    bool attached;  // seat 0 waits, without a deadline, for an agent nobody starts
};

class StopAtAnyMoment : public testing::TestWithParam<Stop> {};

// SIGTERM two seconds in, whatever the agent is doing: tamo_match ends by itself within the
// next three (timeout says 124), instead of being killed (137). Its turns are a minute long
// and it has a million ticks (the other seat plays on alone once a flooder is faulted), so
// only the stop can end the match this soon; an attached seat has no deadline at all.
TEST_P(StopAtAnyMoment, EndsTheMatchPromptly) {
    const std::string out = fresh_dir(std::string("stop_") + GetParam().fake);
    const std::string agent = fake_agent(GetParam().fake);
    const std::string printed = out + ".out";
    const std::string errors = out + ".err";
    std::vector<const char*> args = {"-s",        "TERM",          "-k",           "3",
                                     "2",         TAMO_MATCH,      "--agent0",     agent.c_str(),
                                     "--turn-ms", "60000",         "--connect-ms", "60000",
                                     "--pace",    GetParam().pace, "--out",        out.c_str(),
                                     "--ticks",   "1000000"};
    if (GetParam().attached) args.insert(args.end(), {"--attach", "0"});
    EXPECT_EQ(run_program("/usr/bin/timeout", args, printed, errors), 124) << read_file(errors);
    if (GetParam().attached) {
        EXPECT_NE(read_file(printed).find("did not open its pipe before the match was stopped"),
                  std::string::npos)
            << read_file(printed);
    }
    fs::remove_all(out);
    fs::remove(printed);
    fs::remove(errors);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopAtAnyMoment,
                         testing::Values(Stop{"never_connects", "held", false},
                                         Stop{"never_answers", "held", false},
                                         Stop{"never_answers", "poll", false},
                                         Stop{"request_flooder", "poll", false},
                                         Stop{"never_connects", "held", true}),
                         [](const testing::TestParamInfo<Stop>& param) {
                             return std::string(param.param.fake) + "_" + param.param.pace +
                                    (param.param.attached ? "_attached" : "");
                         });

}  // namespace
#endif
