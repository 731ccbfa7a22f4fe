#include "board/castling.h"

CastleRule castle_rules[4];
int32_t castle_setup_changed;

void reset_castling_standard() {}
void set_castling_squares(uint8_t, uint8_t) {}
void recompute_castling_masks() {}
