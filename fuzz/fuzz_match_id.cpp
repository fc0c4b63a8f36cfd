// The agent's one argument, the match id, and the names made from it. The input is the id's
// bytes (cut at the first zero byte); the same bytes are checked widened to UTF-16, as the
// Windows agent sees its command line. A refused id must give no name; an accepted one must
// give the pipe name and control block name that its text says, within their capacity.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/protocol.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

// The rule said plainly: 1 to 85 characters, each a letter, digit, '-' or '_'.
bool plainly_valid(const char* id, size_t length) {
    if (length == 0 || length > max_match_id_length) return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '_') return false;
    }
    return true;
}

constexpr size_t max_input = 4096;
char id[max_input + 1];
char16_t wide_id[max_input + 1];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_input) size = max_input;
    std::memcpy(id, data, size);
    id[size] = '\0';
    const size_t length = std::strlen(id);
    for (size_t i = 0; i <= length; ++i) wide_id[i] = static_cast<unsigned char>(id[i]);

    const bool valid = is_valid_match_id(id);
    require(valid == plainly_valid(id, length));
    require(is_valid_match_id(wide_id) == valid);

    // Units above 0xFF never narrow to an allowed character.
    if (length > 0) {
        wide_id[length / 2] = static_cast<char16_t>(0x100 | static_cast<unsigned char>(id[0]));
        require(!is_valid_match_id(wide_id));
    }

    char pipe_name[pipe_name_capacity];
    std::memset(pipe_name, 0x55, sizeof pipe_name);
    require(make_pipe_name(id, pipe_name) == valid);
    char block_name[control_block_name_capacity];
    std::memset(block_name, 0x55, sizeof block_name);
    require(make_control_block_name(id, block_name) == valid);
    if (!valid) return 0;

    constexpr char prefix[] = "\\\\.\\pipe\\TAMO";
    const size_t prefix_length = sizeof prefix - 1;
    require(std::strlen(pipe_name) == prefix_length + length + 1);
    require(std::memcmp(pipe_name, prefix, prefix_length) == 0);
    require(std::memcmp(pipe_name + prefix_length, id, length) == 0);
    require(pipe_name[prefix_length + length] == '\\');

    const char* dash = static_cast<const char*>(std::memchr(id, '-', length));
    const size_t block_length = dash == nullptr ? length : static_cast<size_t>(dash - id);
    require(std::strlen(block_name) == block_length);
    require(std::memcmp(block_name, id, block_length) == 0);
    return 0;
}
