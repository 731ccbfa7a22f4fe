// Small bitboard helpers shared by the generators and make/unmake.
#pragma once

#include "board/position.h"

#include <bit>
#include <cstdint>

// Takes the lowest square off the set and returns it.
inline int pop_lowest_square(uint64_t& set) {
    int square = std::countr_zero(set);
    set &= set - 1;
    return square;
}

inline constexpr uint64_t FILE_A_SQUARES = 0x0101010101010101ULL;
inline constexpr uint64_t FILE_H_SQUARES = FILE_A_SQUARES << 7;
