// Pawn steps by colour: one rank forward, forward toward the a-file and toward
// the h-file, and the square offsets of those steps.
#pragma once

#include "board/bit_loops.h"

#include <cstdint>

template <int SIDE>
struct PawnSteps {
    static constexpr int PUSH = SIDE == WHITE ? 8 : -8;
    static constexpr int LEFT = SIDE == WHITE ? 7 : -9;
    static constexpr int RIGHT = SIDE == WHITE ? 9 : -7;
    static constexpr uint64_t forward(uint64_t set) { return SIDE == WHITE ? set << 8 : set >> 8; }
    static constexpr uint64_t forward_left(uint64_t set) {
        set &= ~FILE_A_SQUARES;
        return SIDE == WHITE ? set << 7 : set >> 9;
    }
    static constexpr uint64_t forward_right(uint64_t set) {
        set &= ~FILE_H_SQUARES;
        return SIDE == WHITE ? set << 9 : set >> 7;
    }
};
