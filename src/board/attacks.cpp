/*
 * Answers the attack queries with fixed values and leaves the board untouched whatever the
 * arguments.
 */
#include "board/attacks.h"

uint8_t find_attacker(const Board&, int, int) { return NO_SQUARE; }
int count_attackers(const Board&, int, int) { return 0; }
int is_square_attacked(const Board&, int, int) { return 0; }
void update_check_state(Board&, int, int, int) {}
int move_exposes_king(const Move&) { return 0; }
