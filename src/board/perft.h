// Perft (leaf counts of the legal move tree), the divide drivers and the
// colour-mirroring board flip.
#pragma once

#include <cstdint>

// Legal move sequences of length depth (>= 1) from the global board, which is
// left as it was.
uint64_t perft(int32_t depth);

// Count to a total depth of 4..7, printing one line per legal root move and a
// total line with the time taken.
uint64_t perft_divide_4();
uint64_t perft_divide_5();
uint64_t perft_divide_6();
uint64_t perft_divide_7();

// Mirrors the global position top to bottom with the colours swapped.
void flip_board();
