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

// True when the last-ply count runs the copy compiled for the processor's
// population-count instruction (found at start); false selects the portable one.
extern bool perft_uses_bit_count_instruction;

// Mirrors the global position top to bottom with the colours swapped.
void flip_board();
