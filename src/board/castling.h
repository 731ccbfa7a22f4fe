// The geometry of the four castling rights and their castling records.
#pragma once

#include <cstdint>

struct CastleRule {
    uint64_t empty_squares;
    uint64_t safe_squares;  // crossed or reached by the king, its own square excluded
    uint8_t king_from;
    uint8_t rook_from;
    uint8_t rook_to;
    uint64_t rook_from_to;
    uint8_t rook_piece;
    uint8_t rights_bit;
};

// 0 white short, 1 white long, 2 black short, 3 black long.
extern CastleRule castle_rules[4];
extern int32_t castle_setup_changed;

void reset_castling_standard();
void set_castling_squares(uint8_t king, uint8_t rook);
void recompute_castling_masks();

// After the rules were reset: drops the board's rights whose king and rook no
// longer stand on their rule's squares, so no castling moves a missing rook.
void drop_castling_rights_without_rooks();
