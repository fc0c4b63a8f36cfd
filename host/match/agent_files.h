// The files a match keeps of each agent, beside its replay and named from the agent's match
// id: the states it was sent, the commands it answered, and its standard error.
#pragma once

#include <string>

enum class AgentFile { states, commands, errors };

// ".states", ".commands" or ".stderr".
const char* agent_file_extension(AgentFile file);
// "<match id>.states" and so on: the name the replay's header gives, relative to the replay.
std::string agent_file_name(const std::string& match_id, AgentFile file);
// The same in the match's folder.
std::string agent_file_path(const std::string& out_dir, const std::string& match_id,
                            AgentFile file);
// All three at once for a person: "<folder>/<match id>.{states,commands,stderr}".
std::string agent_files_pattern(const std::string& out_dir, const std::string& match_id);