#include "board/keys.h"

uint64_t piece_square_keys[16][64];
uint64_t castle_keys[16];
uint64_t en_passant_keys[8];
uint64_t side_key;
uint64_t material_keys[16][10];

const uint64_t polyglot_random64[781] = {};

void init_key_tables() {}
void init_material_keys() {}
