// Move lists and the generators used when the side to move is not in check.
#pragma once

#include "board/move_database.h"
#include "board/position.h"

#include <cassert>
#include <cstdint>

inline constexpr int32_t MAX_MOVES = 256;

struct MoveList {
    int32_t count;
    int32_t remaining;
    Move* picked_move;
    int32_t picked_in_order;
    Move* try_first_move;
    uint64_t pinned;
    Move* moves[MAX_MOVES];
    int64_t scores[MAX_MOVES];
};

// Appends one move; debug builds check the capacity.
inline void append_move(MoveList& list, Move* move) {
    assert(list.count < MAX_MOVES);
    list.moves[list.count++] = move;
}

// Ends a generator that wrote through a cursor: sets `count` and `remaining`. Debug
// builds check the capacity here; a generator's run past `moves` would have stayed
// inside the list (in `scores`), since no position has half as many moves again.
inline void finish_generated_list(MoveList& list, Move** end) {
    assert(end - list.moves <= MAX_MOVES);
    list.count = static_cast<int32_t>(end - list.moves);
    list.remaining = list.count;
}

// The side to move's pieces that stand alone between their king and an enemy
// slider on the same line.
uint64_t find_pinned_pieces(const Board& position);

// Every pseudo-legal move of the global board (pinned knights excepted).
// The side to move must not be in check.
void generate_moves(MoveList& list);

// Queen push-promotions and captures; same precondition.
void generate_captures(const Board& position, MoveList& list);
