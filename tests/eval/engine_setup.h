// Shared set-up for the evaluation and hash-table tests: the engine's tables
// built once, and positions set from FEN.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "board/fen.h"
#include "board/initialise.h"
#include "uci/control.h"

inline void ensure_engine_initialised() {
    if (!engine_control.engine_initialised.load()) initialise_engine();
}

inline void set_fen(std::string_view fen) {
    ensure_engine_initialised();
    ASSERT_TRUE(set_position_from_fen(fen)) << fen;
}

#include <cstring>

#include "board/evasions.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"

// The record of a move of the current position by its text, or null.
inline Move* find_move(const char* text) {
    MoveList list{};
    if (board.checkers_count) generate_evasions(board, list);
    else generate_moves(list);
    for (int i = 0; i < list.count; ++i)
        if (std::strcmp(move_to_text(list.moves[i]), text) == 0) return list.moves[i];
    return nullptr;
}
