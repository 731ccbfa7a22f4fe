// Score and depth bounds shared by the search layers.
#pragma once

#include <cstdint>

#include "search/hash_table.h"

inline constexpr int32_t SCORE_INFINITE = 99999999;
// A node beyond this ply returns its static score.
inline constexpr int32_t MAX_SEARCH_PLY = 126;
