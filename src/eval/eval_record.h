// The evaluation scratch of one search ply.
#pragma once

#include <cstdint>

struct PawnHashEntry;

struct EvalRecord {
    PawnHashEntry* pawn_entry;
    int32_t phase;
    int32_t mg;
    int32_t eg;
    int32_t score;  // from the side to move's view
    // By piece code; [0] and [8] are the unions of white's and black's sets.
    uint64_t attacks[15];
    uint64_t* all_attacks[2];  // &attacks[0], &attacks[8]
    uint64_t king_zone[2];
    int32_t king_attackers[2];
    int32_t king_attack_weight[2];
    int32_t king_danger[2];  // [0] danger to the black king, [1] to the white king
};
