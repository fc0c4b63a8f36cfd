// A finished game as one JSON line of a results file, and the strict reading back of such a
// line: it is outside text, from any run or machine, so anything but a line result_line could
// have written is refused with the reason.
#pragma once

#include <cstddef>
#include <string>

#include "host/results/game_result.h"

// One line, without its newline.
std::string result_line(const GameResult& game);
// False with the reason for anything but a line result_line could have written.
bool read_result_line(const std::string& line, GameResult& game, std::string& problem);

// Lines longer than this are refused unread.
constexpr size_t max_result_line = 16 * 1024;

// A label names an agent in results and on terminals: non-empty UTF-8 without control
// characters.
bool is_label(const std::string& label);
