// tamo_match's command lines read through its option table and completed by the run's
// rules, in-process: a table of argument cases against a folder that holds our two builds
// the way a build tree does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/match/options.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

struct Completed {
    Parsed parsed;
    bool complete;
    std::string problem;
    RunRequest request;
};

class RunRules : public ::testing::Test {
  protected:
    void SetUp() override {
        programs = (fs::temp_directory_path() /
                    ("tamo-run-rules-" +
                     std::to_string(::testing::UnitTest::GetInstance()->random_seed())))
                       .string();
        fs::remove_all(programs);
        for (const Edition e : {Edition::homing, Edition::chase}) {
            fs::create_directories(fs::path(programs) / edition_name(e));
            std::ofstream(default_agent(programs, e)) << "agent";
        }
        std::ofstream(fs::path(programs) / "other_agent") << "agent";
    }
    void TearDown() override { fs::remove_all(programs); }

    // "{dir}" is the programs' folder, "{homing}" and "{chase}" our builds in it.
    std::string expand(std::string text) const {
        const std::pair<const char*, std::string> names[] = {
            {"{dir}", programs},
            {"{homing}", default_agent(programs, Edition::homing)},
            {"{chase}", default_agent(programs, Edition::chase)}};
        for (const auto& [name, value] : names) {
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, std::string(name).size(), value);
        }
        return text;
    }

    // argv with the program's name in front.
    Completed complete(std::vector<std::string> words) const {
        words.insert(words.begin(), "tamo_match");
        std::vector<char*> argv;
        for (std::string& word : words) {
            word = expand(word);
            argv.push_back(word.data());
        }
        Completed c{Parsed::bad, false, {}, default_run_request()};
        c.parsed = read_match_command_line(static_cast<int>(argv.size()), argv.data(), c.request,
                                           c.problem);
        if (c.parsed == Parsed::ok) c.complete = complete_run(c.request, programs, c.problem);
        return c;
    }

    std::string programs;
};

std::string labels(const RunRequest& request) {
    std::string out;
    for (const EventAgent& agent : request.run.agents)
        out += (out.empty() ? "" : ",") + agent.label +
               (agent.edition ? std::string("=") + edition_name(*agent.edition) : "");
    return out;
}

TEST_F(RunRules, SeriesAgentsLabelsAndEditions) {
    const struct {
        std::vector<std::string> words;
        const char* labels;  // label=edition checked, by agent
    } cases[] = {
        // Our builds beside the program are named by their editions and checked against them.
        {{}, "homing=homing,chase=chase"},
        {{"--agent0", "{chase}"}, "chase=chase,chase (2)=chase"},
        // Any other program keeps its path as its label and is not checked.
        {{"--agent1", "{dir}/other_agent"}, "homing=homing,{dir}/other_agent"},
        // A name given wins; an edition named outright wins over the program's place.
        {{"--name0", "new", "--edition1", "none"}, "new=homing,chase"},
        {{"--agent1", "{dir}/other_agent", "--edition1", "chase"},
         "homing=homing,{dir}/other_agent=chase"},
        // A value that begins with '-' is the option's value.
        {{"--sprt", "-1.75,0.25", "--games", "4"}, "homing=homing,chase=chase"},
    };
    for (const auto& c : cases) {
        const Completed got = complete(c.words);
        const std::string expected = expand(c.labels);
        ASSERT_EQ(got.parsed, Parsed::ok) << got.problem;
        ASSERT_TRUE(got.complete) << got.problem;
        EXPECT_EQ(labels(got.request), expected) << testing::PrintToString(c.words);
        // Only our editions' names and given names show as organisers' labels.
        EXPECT_EQ(got.request.run.agents[0].label_given,
                  got.request.run.agents[0].label.find('/') == std::string::npos);
    }
}

TEST_F(RunRules, SprtBoundsBelowZero) {
    const Completed got = complete({"--sprt", "-1.75,0.25"});
    ASSERT_EQ(got.parsed, Parsed::ok) << got.problem;
    EXPECT_TRUE(got.request.run.has_sprt);
    EXPECT_EQ(got.request.run.sprt.elo0, -1.75);
    EXPECT_EQ(got.request.run.sprt.elo1, 0.25);
}

TEST_F(RunRules, TournamentAgents) {
    const Completed got = complete({"--tournament", "round-robin", "--agent", "a={homing}",
                                    "--agent", "b={dir}/other_agent", "--agent", "c={chase}",
                                    "--edition", "c=none", "--edition", "b=homing"});
    ASSERT_EQ(got.parsed, Parsed::ok) << got.problem;
    ASSERT_TRUE(got.complete) << got.problem;
    EXPECT_EQ(labels(got.request), "a=homing,b=homing,c");
    EXPECT_EQ(got.request.run.format, EventFormat::round_robin);
}

// --attach marks its seat, and the one game plays alone whatever the processors, or --jobs 1.
TEST_F(RunRules, AttachMarksItsSeatAndPlaysOneGameAlone) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--attach", "1"},
          std::vector<std::string>{"--jobs", "1", "--attach", "0", "--games", "1"}}) {
        SCOPED_TRACE(testing::PrintToString(words));
        const Completed got = complete(words);
        ASSERT_TRUE(got.parsed == Parsed::ok && got.complete) << got.problem;
        const int seat = words[words[0] == "--attach" ? 1 : 3] == "1" ? 1 : 0;
        EXPECT_TRUE(got.request.run.match.attached[seat]);
        EXPECT_FALSE(got.request.run.match.attached[1 - seat]);
        EXPECT_EQ(got.request.run.jobs, 1);
    }
    const Completed plain = complete({});
    EXPECT_FALSE(plain.request.run.match.attached[0] || plain.request.run.match.attached[1]);
}

TEST_F(RunRules, RefusesWhatItCannotPlay) {
    const struct {
        std::vector<std::string> words;
        const char* problem;
    } cases[] = {
        {{"--agent", "a={dir}/other_agent"}, "add --tournament"},
        {{"--tournament", "gauntlet", "--agent", "a={dir}/other_agent"},
         "needs two or more --agent"},
        {{"--tournament", "gauntlet", "--agent", "a=x", "--agent", "a=y"},
         "two agents labelled \"a\""},
        {{"--tournament", "gauntlet", "--agent", "=x", "--agent", "b=y"},
         "--agent wants LABEL=PATH"},
        {{"--tournament", "gauntlet", "--agent", "a=x", "--agent", "b=y", "--edition", "c=homing"},
         "--edition wants LABEL=homing|chase|none"},
        {{"--tournament", "gauntlet", "--agent0", "x", "--agent", "a=x", "--agent", "b=y"},
         "not --agent0/--agent1"},
        {{"--tournament", "gauntlet", "--sprt", "0,5", "--agent", "a=x", "--agent", "b=y"},
         "a tournament reports ratings"},
        {{"stray"}, "unexpected argument stray"},
        {{"--sprt", "5,0"}, "--sprt"},
        // A seat started by hand is one game, played alone.
        {{"--attach", "0", "--games", "2"}, "--attach plays one game: not --games 2"},
        {{"--attach", "1", "--jobs", "2"}, "--attach plays one game: not --jobs 2"},
        {{"--attach", "0", "--tournament", "gauntlet", "--agent", "a=x", "--agent", "b=y"},
         "--attach plays one game: not a --tournament"},
        {{"--attach", "2"}, "--attach"},
    };
    for (const auto& c : cases) {
        const Completed got = complete(c.words);
        EXPECT_FALSE(got.parsed == Parsed::ok && got.complete) << testing::PrintToString(c.words);
        EXPECT_NE(got.problem.find(c.problem), std::string::npos)
            << testing::PrintToString(c.words) << ": " << got.problem;
    }
}

// Our editions for a tamo_match at bin/tamo_match: beside it in a build, else where an
// installation puts them, seen from bin/; beside it when neither holds them, so that the
// message names the build's place. The fixture's folder holds the layouts.
TEST_F(RunRules, EditionsBesideTheProgramElseWhereInstalled) {
    const struct {
        std::vector<std::string> agents;  // files made under the layout's folder
        const char* editions;             // the folder found, under the layout's folder
    } cases[] = {
        {{"bin/homing/tamo_agent", "bin/chase/tamo_agent"}, "bin"},
        {{"lib/tamo_agent/homing/tamo_agent", "lib/tamo_agent/chase/tamo_agent"}, "lib/tamo_agent"},
        {{"bin/homing/tamo_agent", "lib/tamo_agent/homing/tamo_agent"}, "bin"},
        {{}, "bin"},
    };
    int layout = 0;
    for (const auto& c : cases) {
        const fs::path root = fs::path(programs) / ("layout-" + std::to_string(layout++));
        fs::create_directories(root / "bin");
        std::ofstream(root / "bin" / (std::string("tamo_match") + platform::executable_suffix))
            << "host";
        for (std::string agent : c.agents) {
            agent += platform::executable_suffix;
            fs::create_directories((root / agent).parent_path());
            std::ofstream(root / agent) << "agent";
        }
        const std::string program =
            (root / "bin" / (std::string("tamo_match") + platform::executable_suffix)).string();
        EXPECT_EQ(fs::path(editions_folder(program)), (root / c.editions).lexically_normal())
            << testing::PrintToString(c.agents);
    }
}

}  // namespace
