// Draws by repetition and by the fifty-move rule.
#pragma once

#include "board/position.h"

// True when the position repeats one at an even distance of 4 plies or more
// since the last capture or pawn move, or when the fifty-move rule applies
// and the side to move is not checkmated.
bool is_draw_by_rule(Board& position);
