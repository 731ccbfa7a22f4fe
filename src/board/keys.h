// Zobrist key tables taken from the Polyglot Random64 values.
#pragma once

#include <cstdint>

extern const uint64_t polyglot_random64[781];

extern uint64_t piece_square_keys[16][64];
extern uint64_t castle_keys[16];
extern uint64_t en_passant_keys[8];
extern uint64_t side_key;
// [code][count]: a count of 0 and any count past 9 add nothing.
extern uint64_t material_keys[16][10];

void init_key_tables();
void init_material_keys();

// The material_keys term of the n-th piece of one code (0 for n outside 1..9).
inline uint64_t material_key_term(int code, int n) {
    return n >= 1 && n <= 9 ? material_keys[code][n] : 0;
}
