// The transposition table: buckets of four 32-byte entries.
#pragma once

#include <cstdint>

struct Move;

enum HashBound : int32_t {
    BOUND_LOWER = 0,  // the search failed high
    BOUND_EXACT = 1,
    BOUND_UPPER = 2,  // the search failed low
};

constexpr int32_t MATE_SCORE = 10000000;
constexpr int32_t MATE_THRESHOLD = 9999745;

// 32 bytes on every build: the sizing counts in 32-byte units.
struct alignas(32) HashEntry {
    uint64_t key;  // 0 marks an empty entry
    int32_t bound;
    int32_t depth;
    int32_t age;
    int32_t score;  // mate scores relative to the storing node
    Move* best_move;
};
static_assert(sizeof(HashEntry) == 32);

extern HashEntry* hash_table;
extern uint64_t hash_mask;  // entries - 4
extern int32_t hash_age;
extern uint64_t hash_probes;
extern uint64_t hash_hits;
extern uint64_t hash_slots_written_this_search;

// Sizes the table for a "Hash" value in MB (pass 0 for an empty value). Values
// 1..4095 are served; others are clamped to 2..1024. Does nothing when the
// size used equals engine_control.hash_mb. If the allocation fails the size is
// halved down to 2 MB, and otherwise the old table is kept.
void resize_hash_table(int64_t megabytes);
void clear_hash_table();
void release_hash_table();

// Entries of a table sized for `megabytes` (held to 1..4095).
uint64_t hash_entries_for(int64_t megabytes);

HashEntry* probe_hash(uint64_t key);
int32_t hash_score_at_ply(const HashEntry* entry, int32_t ply);
void store_hash(uint64_t key, int32_t score, int32_t ply, int32_t depth, int32_t bound, Move* move);
void write_hash_entry(uint64_t key, int32_t score, int32_t depth, int32_t bound, Move* move);

// Appends to the principal-variation row of `ply` the moves of consecutive
// exact entries from the current position (the caller has set pv_end).
void extend_pv_from_hash(int32_t ply);

// The "info hashfull" value: permille of entries claimed by this search.
uint64_t hash_full_permille();
