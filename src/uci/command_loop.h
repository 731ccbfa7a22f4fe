// The command thread: start-up, the command loop and the exit sequence.
#pragma once

#include <cstddef>
#include <string>

// Longest command line read whole; longer lines are discarded.
inline constexpr size_t MAX_INPUT_LINE = 1u << 20;

// The current command line, without its line end.
extern std::string input_line;
extern char engine_name[32];
extern char author_name[32];

enum class LineRead { LINE, DISCARDED, END_OF_INPUT };

// Reads the next line of standard input into input_line, without its line end
// (a carriage return before the newline is dropped too).
LineRead read_input_line();

// Runs every command test on input_line, as the loop does for each line read.
void dispatch_command_line();

// The new-game reset shared by "ucinewgame", "bench" and "test".
void new_game_clear();

// Start-up, command loop and exit; returns the process's exit status.
int run_engine();
