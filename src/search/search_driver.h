// The search of one "go": root moves, book probe, iterative deepening, bestmove.
#pragma once

#include <cstdint>

struct Move;

inline constexpr uint32_t CURRMOVE_DELAY_MS = 300;

void run_search();

// The opening-book step of the search: a book move for the current position,
// or null (always null in builds without the book).
Move* probe_book_for_search();
