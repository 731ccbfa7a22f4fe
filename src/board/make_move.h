// Making and taking back moves and null moves on the board.
#pragma once

#include "board/move_database.h"
#include "board/position.h"

#include <cstdint>

// Makes the move, or refuses it (returns 0, board untouched) when the side to
// move is not in check and the move would leave its king attacked. `pinned` is
// the generating list's pinned-piece mask. Returns 1 when made.
int make_move(Board& position, uint64_t pinned, Move* move, UndoRecord& undo);

// Takes back the move that filled `undo`; the two differ only in which board.
void undo_move(Board& position, const UndoRecord& undo);
void unmake_move(const UndoRecord& undo);

// Passes the turn on the global board.
void make_null_move(UndoRecord& undo);
// Takes back a null move made with `undo`.
void unmake_null_move(const UndoRecord& undo);
