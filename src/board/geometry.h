// Geometry, step-attack and magic slider tables, and piece reach.
#pragma once

#include <cstdint>

extern uint64_t file_mask_by_square[64];
extern uint64_t rank_mask_by_square[64];
extern uint64_t relative_rank_masks[2][8];  // ranks counted from each side's back rank
extern uint64_t file_masks[8];
extern uint64_t adjacent_file_masks[8];
extern uint64_t squares_between[64][64];  // strictly between two squares on a line
extern uint64_t ray_beyond[64][64];       // from a through b, the squares past b
extern uint64_t bishop_rays[64];
extern uint64_t rook_rays[64];
extern uint64_t pawn_attackers[2][64];  // [c][s]: squares of c's pawns that attack s
extern uint64_t knight_attacks[64];
extern uint64_t king_attacks[64];
extern uint64_t king_zones[64];
extern uint64_t forward_file_masks[2][64];
extern uint64_t connected_pawn_masks[64];
// [1 white pawn, 0 black pawn][side to move][defending king square]
extern uint64_t unstoppable_pawn_masks[2][2][64];
extern uint64_t king_shelter_masks[16];

struct MagicEntry {
    uint64_t mask;
    uint64_t magic;
};

extern const MagicEntry bishop_magics[64];
extern const MagicEntry rook_magics[64];

constexpr int BISHOP_MAGIC_SHIFT = 55;
constexpr int ROOK_MAGIC_SHIFT = 52;

extern uint64_t bishop_attack_table[64][512];
extern uint64_t rook_attack_table[64][4096];

// [from][to]: bit of every piece code that could go from one to the other on
// an empty board (pawns by their captures, kings by single steps).
extern uint32_t piece_reach[64][64];

inline uint64_t bishop_attacks(int square, uint64_t occupancy) {
    const MagicEntry& m = bishop_magics[square];
    return bishop_attack_table[square][((occupancy & m.mask) * m.magic) >> BISHOP_MAGIC_SHIFT];
}

inline uint64_t rook_attacks(int square, uint64_t occupancy) {
    const MagicEntry& m = rook_magics[square];
    return rook_attack_table[square][((occupancy & m.mask) * m.magic) >> ROOK_MAGIC_SHIFT];
}

inline uint64_t queen_attacks(int square, uint64_t occupancy) {
    return bishop_attacks(square, occupancy) | rook_attacks(square, occupancy);
}

void init_geometry_tables();
void init_magic_tables();
void init_piece_reach();

// The slow walk the magic tables are built from: the attacks of a bishop
// (diagonal) or rook on the square, stopping at the first occupied square.
uint64_t slider_attacks_by_walk(int square, uint64_t occupancy, bool diagonal);
