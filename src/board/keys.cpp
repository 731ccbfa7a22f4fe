#include "board/keys.h"

#include <cstring>

uint64_t piece_square_keys[16][64];
uint64_t castle_keys[16];
uint64_t en_passant_keys[8];
uint64_t side_key;
uint64_t material_keys[16][10];

namespace {

// Polyglot's piece kind of each piece code (-1: no piece).
constexpr int polyglot_kind[16] = {-1, 3, 5, 7, 9, 1, 11, -1, -1, 2, 4, 6, 8, 0, 10, -1};

constexpr int CASTLE_VALUES = 768;
constexpr int EN_PASSANT_VALUES = 772;
constexpr int TURN_VALUE = 780;

}  // namespace

void init_key_tables() {
    std::memset(piece_square_keys, 0, sizeof piece_square_keys);
    for (int code = 0; code < 16; ++code) {
        if (polyglot_kind[code] < 0) continue;
        for (int square = 0; square < 64; ++square)
            piece_square_keys[code][square] = polyglot_random64[64 * polyglot_kind[code] + square];
    }
    for (int rights = 0; rights < 16; ++rights) {
        uint64_t k = 0;
        for (int bit = 0; bit < 4; ++bit)
            if (rights & (1 << bit)) k ^= polyglot_random64[CASTLE_VALUES + bit];
        castle_keys[rights] = k;
    }
    for (int file = 0; file < 8; ++file) en_passant_keys[file] = polyglot_random64[EN_PASSANT_VALUES + file];
    side_key = polyglot_random64[TURN_VALUE];
}

// The material key reuses the first Polyglot values; it is never mixed with the
// position key, so sharing them is harmless.
void init_material_keys() {
    for (int code = 0; code < 16; ++code) {
        material_keys[code][0] = 0;
        for (int n = 1; n <= 9; ++n) material_keys[code][n] = polyglot_random64[9 * code + n - 1];
    }
}
