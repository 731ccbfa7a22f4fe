#include "board/geometry.h"

uint64_t file_mask_by_square[64];
uint64_t rank_mask_by_square[64];
uint64_t relative_rank_masks[2][8];
uint64_t file_masks[8];
uint64_t adjacent_file_masks[8];
uint64_t squares_between[64][64];
uint64_t ray_beyond[64][64];
uint64_t bishop_rays[64];
uint64_t rook_rays[64];
uint64_t pawn_attackers[2][64];
uint64_t knight_attacks[64];
uint64_t king_attacks[64];
uint64_t king_zones[64];
uint64_t forward_file_masks[2][64];
uint64_t connected_pawn_masks[64];
uint64_t unstoppable_pawn_masks[2][2][64];
uint64_t king_shelter_masks[16];
uint64_t bishop_attack_table[64][512];
uint64_t rook_attack_table[64][4096];
uint32_t piece_reach[64][64];
const MagicEntry bishop_magics[64] = {};
const MagicEntry rook_magics[64] = {};

void init_geometry_tables() {}
void init_magic_tables() {}
void init_piece_reach() {}
uint64_t slider_attacks_by_walk(int, uint64_t, bool) { return 0; }
