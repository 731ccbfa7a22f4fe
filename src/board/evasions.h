// Check evasions: exactly the legal moves of a side in check.
#pragma once

#include "board/movegen.h"

// Fills the list with the legal moves of the side to move, which must be in
// check. Lifts the king and the en-passant pawns off `position` while testing
// and puts them back, so the board is unchanged when it returns.
void generate_evasions(Board& position, MoveList& list);

// True when the side to move, in check, has no legal move.
bool has_no_evasions(Board& position);
