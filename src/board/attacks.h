// Which pieces attack a square, the check state after a move, and whether a
// pseudo-legal move would leave the mover's own king attacked.
#pragma once

#include <cstdint>

#include "board/geometry.h"
#include "board/position.h"

struct Move;

inline int lowest_square(uint64_t set) { return __builtin_ctzll(set); }
inline int count_squares(uint64_t set) { return __builtin_popcountll(set); }

// Square of one piece of `side` attacking `square` (pawn, knight, king,
// diagonal slider, straight slider, in that order), or NO_SQUARE.
uint8_t find_attacker(const Board& b, int square, int side);
int count_attackers(const Board& b, int square, int side);
int is_square_attacked(const Board& b, int square, int side);

// After a move is applied: sets checkers_count and checker_square for `side`,
// the colour now to move. For castling, `to` is the rook's destination.
void update_check_state(Board& b, int from, int to, int side);

// 1 when making the pseudo-legal move on the global board would leave the
// mover's king attacked. Only meaningful while the side to move is not in check.
int move_exposes_king(const Move& move);
