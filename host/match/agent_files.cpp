/*
 * Builds each agent's file names and paths from its match id, with agent_file_extension as the one
 * place the three extensions come from; names, paths and the pattern each add it to the match id.
 */
#include "host/match/agent_files.h"

#include "platform/path.h"

namespace {

// The folder's own separator, as the rest of the match's paths are joined.
std::string in_folder(const std::string& out_dir, const std::string& match_id) {
    return platform::join_path(out_dir, match_id);
}

}  // namespace

const char* agent_file_extension(AgentFile file) {
    switch (file) {
        case AgentFile::states:
            return ".states";
        case AgentFile::commands:
            return ".commands";
        case AgentFile::errors:
            break;
    }
    // Reached for errors, and for any value outside the three named cases.
    return ".stderr";
}

std::string agent_file_name(const std::string& match_id, AgentFile file) {
    return match_id + agent_file_extension(file);
}

std::string agent_file_path(const std::string& out_dir, const std::string& match_id,
                            AgentFile file) {
    return in_folder(out_dir, match_id) + agent_file_extension(file);
}

std::string agent_files_pattern(const std::string& out_dir, const std::string& match_id) {
    std::string out = in_folder(out_dir, match_id) + ".{";
    for (const AgentFile file : {AgentFile::states, AgentFile::commands, AgentFile::errors}) {
        // A comma goes before every extension but the first, giving "<folder>/<match
        // id>.{states,commands,stderr}".
        if (out.back() != '{') out += ',';
        // The pointer moves one char past the dot.
        out += agent_file_extension(file) + 1;  // without its dot
    }
    return out + "}";
}
