// The legality test of a move from outside the generators, and the static
// exchange test of captures.
#pragma once

#include "board/move_database.h"
#include "board/position.h"

// 1 when the record is a legal move in the position of the global board.
int is_legal_move(const Move* move);

// 1 when the capture (not yet made) is judged not to lose material.
int see_not_losing(const Board& position, const Move* move);
