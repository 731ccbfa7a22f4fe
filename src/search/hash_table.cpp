/*
 * Remembers search results by position key in buckets of four entries and chooses which entry to
 * overwrite when a bucket is full. The table pointer and hash_mask always change together, and a
 * static reserve table stands in until an allocation succeeds. Mate scores are shifted in
 * store_hash and shifted back in hash_score_at_ply, so write_hash_entry expects the shifted form.
 * Ageing works only while hash_age takes a new value for each search.
 */
#include "search/hash_table.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/legality.h"
#include "board/make_move.h"
#include "board/position.h"
#include "search/draw_rules.h"
#include "uci/control.h"
#include "uci/output.h"

namespace {

constexpr int64_t MIN_SERVED_MB = 1;
constexpr int64_t MAX_SERVED_MB = 4095;
constexpr int64_t MIN_ANNOUNCED_MB = 2;
constexpr int64_t MAX_ANNOUNCED_MB = 1024;
constexpr uint64_t RESERVE_ENTRIES = (2ULL << 20) / sizeof(HashEntry);
constexpr uintptr_t TABLE_ALIGNMENT = 64;  // a bucket then spans two cache lines

// Used only while no allocation has succeeded, so the table is never absent.
HashEntry reserve_table[RESERVE_ENTRIES];
void* allocated_block = nullptr;  // what calloc returned for hash_table

// A zeroed, cache-aligned block of `entries`, or null.
HashEntry* allocate_entries(uint64_t entries, void** block) {
    uint64_t bytes = entries * sizeof(HashEntry) + TABLE_ALIGNMENT;
    if (bytes > SIZE_MAX) return nullptr;
    void* raw = std::calloc(static_cast<size_t>(bytes), 1);
    if (!raw) return nullptr;
    *block = raw;
    // The extra 64 bytes leave room for rounding up: a block at 0x1010 yields a table at 0x1040.
    // Freeing needs the raw pointer, so that is handed back separately.
    uintptr_t address = (reinterpret_cast<uintptr_t>(raw) + TABLE_ALIGNMENT - 1) & ~(TABLE_ALIGNMENT - 1);
    return reinterpret_cast<HashEntry*>(address);
}

void install_table(HashEntry* table, void* block, uint64_t entries) {
    // The reserve table never reaches free: allocated_block is null while it is in use, and
    // freeing null does nothing.
    std::free(allocated_block);
    allocated_block = block;
    hash_table = table;
    hash_mask = entries - 4;
}

int64_t table_megabytes(uint64_t entries) {
    return static_cast<int64_t>(entries * sizeof(HashEntry) >> 20);
}

void say(const char* format, int64_t a, int64_t b) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    send_info_string(text);
}

// The entry with the highest value is overwritten first. Each search of age adds 4096, so an entry
// from two searches back gets 8192 from age alone.
int64_t replacement_value(const HashEntry& entry) {
    return (static_cast<int64_t>(hash_age) - entry.age) * 4096 + (entry.key == 0 ? 4096 : 0) +
           static_cast<int64_t>(entry.depth) * 16 + (entry.bound == BOUND_EXACT ? 16 : 0) +
           (entry.bound == BOUND_LOWER ? 1 : 0);
}

void claim_for_this_search(HashEntry& entry) {
    // Compared before the age is set, so a slot written repeatedly in one search is counted once.
    if (entry.age != hash_age) ++hash_slots_written_this_search;
    entry.age = hash_age;
}

}  // namespace

HashEntry* hash_table = reserve_table;
uint64_t hash_mask = RESERVE_ENTRIES - 4;
int32_t hash_age;
uint64_t hash_probes;
uint64_t hash_hits;
uint64_t hash_slots_written_this_search;

// Rounds up to a power of two, which the mask needs: 1 MB gives 32768 entries, while 3 MB gives
// 131072, a 4 MB table.
uint64_t hash_entries_for(int64_t megabytes) {
    if (megabytes < MIN_SERVED_MB) megabytes = MIN_SERVED_MB;
    if (megabytes > MAX_SERVED_MB) megabytes = MAX_SERVED_MB;
    uint64_t bytes = static_cast<uint64_t>(megabytes) << 20;
    uint64_t n = 2;
    while ((n + 1) * sizeof(HashEntry) <= bytes) n *= 2;
    return n;
}

void resize_hash_table(int64_t megabytes) {
    int64_t used = megabytes;
    if (used < MIN_SERVED_MB) used = MIN_ANNOUNCED_MB;
    if (used > MAX_SERVED_MB) used = MAX_ANNOUNCED_MB;
    if (used != megabytes)
        say("Hash %" PRId64 " MB is out of range: using %" PRId64 " MB", megabytes, used);
    if (used == engine_control.hash_mb) return;

    uint64_t wanted = hash_entries_for(used);
    uint64_t entries = wanted;
    void* block = nullptr;
    // The old table is still installed here, so both blocks exist at once and a failure leaves the
    // old one usable.
    HashEntry* table = allocate_entries(entries, &block);
    while (!table && table_megabytes(entries) > MIN_ANNOUNCED_MB) {
        entries /= 2;
        table = allocate_entries(entries, &block);
    }
    if (!table) {
        uint64_t kept = hash_mask + 4;
        say("no memory for a %" PRId64 " MB hash table: kept %" PRId64 " MB", table_megabytes(wanted),
            table_megabytes(kept));
        return;
    }
    install_table(table, block, entries);
    if (entries == wanted) {
        engine_control.hash_mb = static_cast<int32_t>(used);
    } else {
        // Records the size obtained, so a later request for the larger size is not skipped as
        // already done.
        engine_control.hash_mb = static_cast<int32_t>(table_megabytes(entries));
        say("no memory for a %" PRId64 " MB hash table: using %" PRId64 " MB", table_megabytes(wanted),
            table_megabytes(entries));
    }
}

void clear_hash_table() {
    std::memset(static_cast<void*>(hash_table), 0, (hash_mask + 4) * sizeof(HashEntry));
}

void release_hash_table() {
    std::free(allocated_block);
    allocated_block = nullptr;
    hash_table = reserve_table;
    hash_mask = RESERVE_ENTRIES - 4;
    // No request maps to 0, so the next resize tries to allocate instead of returning early.
    engine_control.hash_mb = 0;
}

HashEntry* probe_hash(uint64_t key) {
    ++hash_probes;
    // The mask clears the two low bits: with 65536 entries it is 0xFFFC, so a key ending in 0x1237
    // starts at slot 0x1234.
    HashEntry* bucket = hash_table + (key & hash_mask);
    for (int i = 0; i < 4; ++i) {
        if (bucket[i].key == key) {
            ++hash_hits;
            return &bucket[i];
        }
    }
    return nullptr;
}

// Turns a mate distance counted from the entry's node into one counted from the root. A mate at
// ply 7 seen from ply 5 scores 9999993 and is stored as 9999998; read at ply 3 it becomes 9999995,
// a mate at ply 5.
int32_t hash_score_at_ply(const HashEntry* entry, int32_t ply) {
    int32_t s = entry->score;
    if (s > MATE_THRESHOLD) return s - ply;
    if (s < -MATE_THRESHOLD) return s + ply;
    return s;
}

void store_hash(uint64_t key, int32_t score, int32_t ply, int32_t depth, int32_t bound, Move* move) {
    // Draws by rule score 0 and depend on the game history, which the key does not tell; after a
    // stop, scores come from unfinished searches.
    if (score == 0 || engine_control.stop_requested.load()) return;
    if (score > MATE_THRESHOLD) score += ply;
    if (score < -MATE_THRESHOLD) score -= ply;
    write_hash_entry(key, score, depth, bound, move);
}

void write_hash_entry(uint64_t key, int32_t score, int32_t depth, int32_t bound, Move* move) {
    HashEntry* bucket = hash_table + (key & hash_mask);
    HashEntry* victim = nullptr;
    int64_t victim_value = 0;
    for (int i = 0; i < 4; ++i) {
        HashEntry& entry = bucket[i];
        if (entry.key == key) {
            claim_for_this_search(entry);
            // A shallower upper bound tells less than what is held.
            if (entry.depth > depth && bound == BOUND_UPPER) return;
            entry.score = score;
            entry.depth = depth;
            entry.bound = bound;
            entry.best_move = move;
            return;
        }
        int64_t value = replacement_value(entry);
        if (!victim || value > victim_value) {
            victim = &entry;
            victim_value = value;
        }
    }
    // Reached only after all four slots were compared, so a key does not get a second slot in its
    // bucket.
    claim_for_this_search(*victim);
    victim->key = key;
    victim->bound = bound;
    victim->depth = depth;
    victim->score = score;
    victim->best_move = move;
}

// Plays the moves on the real board and takes them back in reverse order, so the position ends as
// it began.
void extend_pv_from_hash(int32_t ply) {
    PlyRecord& row = board.plies[ply];
    UndoRecord undos[PV_LENGTH];
    int made = 0;
    // The row and the game history both bound the walk.
    while (row.pv_end < PV_LENGTH && game_history_count + 1 < GAME_HISTORY_SIZE) {
        HashEntry* entry = probe_hash(board.key);
        if (!entry || entry->bound != BOUND_EXACT || !entry->best_move) break;
        entry->age = hash_age;
        Move* move = entry->best_move;
        if (!is_legal_move(move) || !make_move(board, 0, move, undos[made])) break;
        ++made;
        row.pv[row.pv_end++] = move;
        // A repetition ends the walk, which could otherwise circle through the same entries.
        if (is_draw_by_rule(board)) break;
    }
    while (made > 0) unmake_move(undos[--made]);
}

uint64_t hash_full_permille() { return hash_slots_written_this_search * 1000 / (hash_mask + 4); }
