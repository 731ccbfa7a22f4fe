// Shared set-up of the board tests: the engine's tables, built once.
#pragma once

#include <string>

#include "board/initialise.h"
#include "board/position.h"
#include "uci/control.h"

inline void ensure_engine_initialised() {
    if (!engine_control.engine_initialised.load()) initialise_engine();
}

inline int square_named(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

inline uint64_t squares_named(std::initializer_list<const char*> names) {
    uint64_t set = 0;
    for (const char* n : names) set |= 1ULL << square_named(n);
    return set;
}
