// Small bitboard helpers shared by the generators, make/unmake and perft.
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

// Number of squares in the set. Without a population-count instruction in the
// target the library call is slow; the bit-parallel sum stays inline.
inline int count_bits(uint64_t set) {
#if defined(__POPCNT__) || defined(__aarch64__) || defined(_MSC_VER)
    return std::popcount(set);
#else
    set -= (set >> 1) & 0x5555555555555555ULL;
    set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((set * 0x0101010101010101ULL) >> 56);
#endif
}

inline constexpr uint64_t FILE_A_SQUARES = 0x0101010101010101ULL;
inline constexpr uint64_t FILE_H_SQUARES = FILE_A_SQUARES << 7;
