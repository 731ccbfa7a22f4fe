// The two quiescence layers below the main search's horizon: one that also
// tries quiet checks and uses the transposition table, one of captures only.
#pragma once

#include "board/movegen.h"
#include "board/position.h"

int quiescence_with_checks(Board& position, int ply, int depth, int alpha, int beta);
int quiescence(Board& position, int ply, int depth, int alpha, int beta);

// Appends to the list the quiet moves of the side to move that check the enemy
// king directly from an empty square (pawn pushes, double pushes, knights,
// rooks, bishops, queens). Uses the list's pinned mask for the knights.
void append_quiet_checks(const Board& position, MoveList& list);
