// The evaluation's constant tables and the piece-square values built from them.
#pragma once

#include <cstdint>

struct PhaseValues {
    int32_t mg;
    int32_t eg;
};

// By piece type (index 0 unused): knight, bishop, rook, queen, pawn, king.
inline constexpr PhaseValues material_values[7] = {
    {0, 0}, {350, 330}, {350, 360}, {525, 550}, {1000, 1000}, {100, 100}, {0, 0},
};

// [type - 1][0 mg / 1 eg][square], from white's view, a1 first.
extern const int32_t base_piece_square_tables[6][2][64];

// [piece code][0 mg / 1 eg][square], material included; positive for both colours.
extern int32_t piece_square_values[16][2][64];

inline constexpr int32_t knight_mobility_mg[9] = {-30, -10, -2, 0, 2, 4, 6, 6, 6};
inline constexpr int32_t knight_mobility_eg[9] = {-25, -7, -1, 0, 1, 2, 3, 3, 2};
inline constexpr int32_t bishop_mobility_mg[14] = {-50, -40, -10, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};
inline constexpr int32_t bishop_mobility_eg[14] = {-90, -50, -20, 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40};
inline constexpr int32_t rook_file_mobility_mg[8] = {-6, -3, 0, 3, 6, 9, 12, 15};
inline constexpr int32_t rook_file_mobility_eg[8] = {-15, -5, 0, 5, 10, 15, 20, 25};
inline constexpr int32_t rook_rank_mobility_mg[8] = {-4, -2, 0, 2, 4, 6, 8, 10};
inline constexpr int32_t rook_rank_mobility_eg[8] = {-6, -3, 0, 3, 6, 9, 12, 15};

// In 128ths of the attack weight, by the number of pieces hitting a king zone.
inline constexpr int32_t king_danger_scale[8] = {0, 0, 64, 96, 113, 120, 124, 128};

// [colour][square]; black's entries are negative so that every user adds them.
extern const int32_t passed_pawn_values[2][64];

// [0 mg / 1 eg][number of isolated pawns of one colour].
inline constexpr int32_t isolated_pawn_penalties[2][9] = {
    {0, -15, -30, -45, -60, -75, -90, -105, -120},
    {0, -25, -50, -75, -100, -125, -150, -175, -200},
};

// By the storming pawn's rank counted from its own side.
inline constexpr int32_t pawn_storm_values[8] = {0, -50, -48, -30, -10, 0, 0, 0};

// [0] light squares (rank + file odd), [1] dark squares.
inline constexpr uint64_t square_colour_masks[2] = {0x55AA55AA55AA55AAULL, 0xAA55AA55AA55AA55ULL};

extern const uint8_t dark_square_flags[64];

// By the losing king's square: higher is better for the stronger side.
extern const int32_t mate_edge_table[64];

// [bishop's square colour: 0 light, 1 dark][losing king's square].
extern const int32_t kbnk_corner_table[2][64];

void init_piece_square_values();
