// Pawn structure, king shelter and pawn storm, kept per pawn-and-king
// configuration in the pawn table.
#pragma once

#include <cstdint>

struct Board;
struct EvalRecord;

struct PawnHashEntry {
    uint64_t key;  // pawn_king_key of the position that filled it; 0 never filled
    int32_t mg;
    int32_t eg;
    int32_t pawn_ending_score;  // from the side to move's view
    uint64_t front_span[2];
    uint64_t rear_span[2];
    uint64_t pawn_attacks[2];
    uint64_t passed[2];
    uint64_t outposts[2];
    uint64_t doubled[2];
    uint64_t backward[2];
    uint64_t isolated[2];
    uint64_t weak[2];
    uint64_t open_files;
    uint64_t half_open_files[2];
    int32_t king_attack_seed[2];
    int32_t pawn_count[2];
    int32_t weak_on_half_open[2];
};

constexpr uint64_t PAWN_HASH_ENTRIES = 32768;

// A fixed array: it exists from program start and cannot fail to be had.
extern PawnHashEntry pawn_hash_table[PAWN_HASH_ENTRIES];
extern uint64_t pawn_hash_mask;

void init_pawn_hash_table();

// The entry for the board's pawns and kings, computed on a miss. Seeds the
// record's pawn attacks (through all_attacks) and king attack weights.
PawnHashEntry* evaluate_pawns(Board* board, EvalRecord* record);

// Fills `entry` for the board's pawns and kings, without touching the table.
void compute_pawn_entry(const Board* board, PawnHashEntry* entry);
