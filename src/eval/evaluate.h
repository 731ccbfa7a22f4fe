// The full tapered evaluation.
#pragma once

#include <cstdint>

struct Board;
struct EvalRecord;

// Scores the position for the side to move, filling the record; stores and
// returns record->score.
int32_t evaluate_full(Board* board, EvalRecord* record);

// The blend of the middlegame and endgame sums by game phase (256 = all
// pieces on), truncated toward zero.
constexpr int32_t tapered_score(int32_t mg, int32_t eg, int32_t phase) {
    return ((256 - phase) * eg + phase * mg) / 256;
}

// Chebyshev distance between two squares.
int square_distance(int a, int b);
