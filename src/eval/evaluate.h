// The full tapered evaluation.
#pragma once

#include <cstdint>

struct Board;
struct EvalRecord;

// Scores the position for the side to move, filling the record; stores and
// returns record->score.
int32_t evaluate_full(Board* board, EvalRecord* record);

// Chebyshev distance between two squares.
int square_distance(int a, int b);
