/*
 * Checks the transposition table from its sizing and allocation through storing, probing and
 * replacement to the walk that extends a principal variation from it. Table, age and counters are
 * globals, so the fixture gives each test a cleared 2 MB table at a known age and afterwards
 * restores the age and a 64 MB table. A key selects a bucket of four neighbouring entries, and the
 * replacement tests fill one bucket by hand to see which entry gives way. The variation tests
 * first store a line of moves along the board and then let the walk find it again.
 */
#include "search/hash_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/make_move.h"
#include "board/move_database.h"
#include "board/move_text.h"
#include "board/position.h"
#include "eval/engine_setup.h"
#include "uci/control.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizer runtimes reserve huge address ranges, so the tests that limit the address space are
// left out of such builds.
#define TORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// __has_feature is tested in a nested #if because a preprocessor that lacks it could not parse the
// call in the #elif itself.
#define TORVANE_SANITIZED 1
#endif
#endif

namespace {

// The mask also clears the two low bits, so that an index is always the start of a bucket: 65536
// entries have the mask 65532.
uint64_t entries() { return hash_mask + 4; }

// Returns what the resize printed; an empty string means it had nothing to report.
std::string resize_output(int64_t megabytes) {
    testing::internal::CaptureStdout();
    resize_hash_table(megabytes);
    return testing::internal::GetCapturedStdout();
}

// A small table of known size, cleared, with counters at zero.
class HashTable : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        resize_hash_table(2);
        // Needed even after the resize, which keeps the contents when the size does not change.
        clear_hash_table();
        saved_age = hash_age;
        // High enough that tests can give entries older ages such as 1, 2 or 3.
        hash_age = 5;
        hash_probes = hash_hits = hash_slots_written_this_search = 0;
        // A stop left over from elsewhere would make store_hash drop everything.
        engine_control.stop_requested.store(0);
    }
    void TearDown() override {
        hash_age = saved_age;
        engine_control.stop_requested.store(0);
        resize_hash_table(64);
    }
    // Distinct non-zero keys sharing the bucket of `base`.
    uint64_t same_bucket(uint64_t base, int n) { return base + static_cast<uint64_t>(n) * entries(); }
    // The first of the four entries where the key may lie. With 65536 entries, 0x5000 and 0x75000
    // both lead to index 0x5000, as they differ only above the mask.
    HashEntry* bucket_of(uint64_t key) { return hash_table + (key & hash_mask); }

    int32_t saved_age = 1;
};

TEST_F(HashTable, SizesRoundUpToPowersOfTwo) {
    struct Case {
        int64_t megabytes;
        uint64_t entries;
    };
    // An entry takes 32 bytes: 100 MB is rounded up to 128 MB, which is 4194304 entries, and 3 MB
    // to 4 MB, which is 131072.
    for (Case c : {Case{2, 65536}, Case{64, 2097152}, Case{100, 4194304}, Case{1000, 33554432}, Case{3, 131072}}) {
        EXPECT_EQ(hash_entries_for(c.megabytes), c.entries) << c.megabytes;
        if (sizeof(void*) < 8 && c.megabytes > 256) continue;  // may not fit a 32-bit process
        resize_hash_table(c.megabytes);
        EXPECT_EQ(entries(), c.entries) << c.megabytes;
        // Keeps the size that was asked for, not the rounded one.
        EXPECT_EQ(engine_control.hash_mb, c.megabytes);
        // With 32-byte entries, a start on a 64-byte boundary keeps an entry from straddling two
        // cache lines.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(hash_table) % 64, 0u);
    }
    EXPECT_EQ(hash_entries_for(1), 32768u);
    // Only the arithmetic is tested here, without allocating: 2^27 entries of 32 bytes are 2^32
    // bytes, one more than 32 bits can hold.
    EXPECT_EQ(hash_entries_for(4095), 1ULL << 27);  // 4 GB, computed without wrapping
}

TEST_F(HashTable, SameSizeAgainKeepsTheContents) {
    resize_hash_table(100);
    write_hash_entry(0x1234, 77, 3, BOUND_EXACT, nullptr);
    HashEntry* before = hash_table;
    EXPECT_EQ(resize_output(100), "");
    // The same address shows that nothing was allocated anew; the probe below shows that nothing
    // was cleared either.
    EXPECT_EQ(hash_table, before);
    ASSERT_NE(probe_hash(0x1234), nullptr);
    EXPECT_EQ(probe_hash(0x1234)->score, 77);
}

TEST_F(HashTable, UnservedSizesAreClampedAndSaid) {
    struct Case {
        int64_t asked;
        int32_t used;
        const char* said;
    };
    // Requests below 1 MB get 2 MB, although 1 MB itself is served. The last case would become 0
    // if the request were cut to 32 bits.
    const Case cases[] = {
        {0, 2, "info string Hash 0 MB is out of range: using 2 MB\n"},
        {-5, 2, "info string Hash -5 MB is out of range: using 2 MB\n"},
        {4096, 1024, "info string Hash 4096 MB is out of range: using 1024 MB\n"},
        {1LL << 40, 1024, "info string Hash 1099511627776 MB is out of range: using 1024 MB\n"},
    };
    for (const Case& c : cases) {
        // Starts each case from a size that differs from the expected one, so the resize has real
        // work to do.
        resize_hash_table(64);
        std::string said = resize_output(c.asked);
        // Compares only the beginning, since a 32-bit process may add a second message about
        // missing memory.
        EXPECT_EQ(said.substr(0, std::strlen(c.said)), c.said);
        if (sizeof(void*) < 8 && c.used > 256) continue;  // a 32-bit process may get less
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(engine_control.hash_mb, c.used);
        EXPECT_EQ(entries(), hash_entries_for(c.used));
    }
    // Served values say nothing.
    EXPECT_EQ(resize_output(1), "");
    EXPECT_EQ(entries(), 32768u);
}

#if !defined(_WIN32) && !defined(TORVANE_SANITIZED)
// The virtual size of this process in bytes, or 0 when the status file or its VmSize line cannot
// be read.
uint64_t address_space_in_use() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %llu kB", &kb) == 1) break;
    std::fclose(status);
    return kb * 1024;
}

// Limits the address space for the length of a scope. The destructor also runs when GTEST_SKIP
// leaves the scope, so later tests get their memory back.
class AddressSpaceLimit {
public:
    // Only on 64-bit hosts: a 32-bit build runs under an emulator whose own
    // address space is not the program's.
    explicit AddressSpaceLimit(uint64_t headroom) {
        if (sizeof(void*) < 8) return;
        getrlimit(RLIMIT_AS, &saved_);
        rlimit tight = saved_;
        // Lowers only the soft limit, which a process may raise again up to the hard limit without
        // privileges.
        tight.rlim_cur = address_space_in_use() + headroom;
        // A reading of 0 means the usage is unknown; the limit would then be the headroom alone,
        // so it is not set.
        active_ = address_space_in_use() != 0 && setrlimit(RLIMIT_AS, &tight) == 0;
    }
    ~AddressSpaceLimit() {
        if (active_) setrlimit(RLIMIT_AS, &saved_);
    }
    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

TEST_F(HashTable, FailedAllocationHalvesTheSize) {
    resize_hash_table(64);
    std::string said;
    {
        // 300 MB of headroom is too little for a new mapping of 1024 or 512 MB, while 256 MB can
        // fit.
        AddressSpaceLimit limit(300ULL << 20);
        if (!limit.active()) GTEST_SKIP() << "cannot limit the address space";
        said = resize_output(1024);
    }
    EXPECT_LT(engine_control.hash_mb, 1024);
    EXPECT_GE(engine_control.hash_mb, 2);
    // Halving 1024 leaves a power of two, so here the reported size and the real one agree without
    // rounding.
    EXPECT_EQ(entries() * 32, static_cast<uint64_t>(engine_control.hash_mb) << 20);
    EXPECT_EQ(said, "info string no memory for a 1024 MB hash table: using " +
                        std::to_string(engine_control.hash_mb) + " MB\n");
    // The smaller table must be usable, not merely reported.
    write_hash_entry(42, 9, 1, BOUND_LOWER, nullptr);
    EXPECT_NE(probe_hash(42), nullptr);
}

TEST_F(HashTable, NoMemoryAtAllKeepsTheOldTable) {
    // Written beforehand, to prove at the end that the old table survived with its contents.
    write_hash_entry(42, 9, 1, BOUND_LOWER, nullptr);
    HashEntry* old = hash_table;
    std::string said;
    {
        // Less headroom than the smallest table tried, 2 MB, so every halving fails too.
        AddressSpaceLimit limit(1ULL << 20);
        if (!limit.active()) GTEST_SKIP() << "cannot limit the address space";
        // Heap space that earlier tests of this process freed still serves large
        // blocks under the limit; the case needs a process of its own (as ctest runs it).
        if (void* spare = std::malloc(3u << 20)) {
            std::free(spare);
            GTEST_SKIP() << "the heap still has free space";
        }
        said = resize_output(512);
    }
    EXPECT_EQ(said, "info string no memory for a 512 MB hash table: kept 2 MB\n");
    EXPECT_EQ(hash_table, old);
    EXPECT_EQ(engine_control.hash_mb, 2);
    ASSERT_NE(probe_hash(42), nullptr);
}
#endif

TEST_F(HashTable, ZeroScoreAndStoppedSearchesAreNotStored) {
    // A score of 0 is refused whatever the bound or depth.
    for (int32_t bound : {BOUND_LOWER, BOUND_EXACT, BOUND_UPPER})
        for (int32_t depth : {0, 5, 127}) store_hash(0x99, 0, 1, depth, bound, nullptr);
    EXPECT_EQ(probe_hash(0x99), nullptr);
    engine_control.stop_requested.store(1);
    store_hash(0x99, 50, 1, 5, BOUND_EXACT, nullptr);
    EXPECT_EQ(probe_hash(0x99), nullptr);
    engine_control.stop_requested.store(0);
    store_hash(0x99, 50, 1, 5, BOUND_EXACT, nullptr);
    ASSERT_NE(probe_hash(0x99), nullptr);
    // The three probes of this test count, the calls to store_hash do not; only the last probe
    // found its key.
    EXPECT_EQ(hash_probes, 3u);
    EXPECT_EQ(hash_hits, 1u);
}

TEST_F(HashTable, MateScoresAreHeldRelativeToTheNode) {
    // The arguments after the key are score, ply and depth. write_hash_entry takes no ply and
    // stores the score as given.
    store_hash(0x501, 9999990, 3, 4, BOUND_EXACT, nullptr);
    HashEntry* entry = probe_hash(0x501);
    ASSERT_NE(entry, nullptr);
    // Storing adds the ply, 9999990 + 3 = 9999993, and reading at ply 5 subtracts that one, giving
    // 9999988. The same entry thus fits any distance from the root.
    EXPECT_EQ(entry->score, 9999993);
    EXPECT_EQ(hash_score_at_ply(entry, 5), 9999988);

    store_hash(0x502, -9999990, 3, 4, BOUND_EXACT, nullptr);
    entry = probe_hash(0x502);
    // For the losing side the signs are reversed: storing subtracts the ply, reading adds it.
    EXPECT_EQ(entry->score, -9999993);
    EXPECT_EQ(hash_score_at_ply(entry, 5), -9999988);

    store_hash(0x503, 9999745, 3, 4, BOUND_EXACT, nullptr);  // not a mate score
    EXPECT_EQ(probe_hash(0x503)->score, 9999745);
    EXPECT_EQ(hash_score_at_ply(probe_hash(0x503), 5), 9999745);
}

TEST_F(HashTable, ShallowerUpperBoundOnlyRenewsTheAge) {
    Move* move = &move_database[100];
    write_hash_entry(0x777, 40, 5, BOUND_LOWER, move);
    HashEntry* entry = probe_hash(0x777);
    // Made old by hand, so that the renewal to 5 can be seen.
    entry->age = 2;
    write_hash_entry(0x777, -30, 3, BOUND_UPPER, nullptr);
    EXPECT_EQ(entry->score, 40);
    EXPECT_EQ(entry->depth, 5);
    EXPECT_EQ(entry->bound, BOUND_LOWER);
    EXPECT_EQ(entry->best_move, move);
    EXPECT_EQ(entry->age, 5);

    // A lower bound replaces the entry even though it is shallower, and its null move displaces
    // the stored one instead of keeping it.
    write_hash_entry(0x777, 25, 3, BOUND_LOWER, nullptr);
    EXPECT_EQ(entry->score, 25);
    EXPECT_EQ(entry->depth, 3);
    EXPECT_EQ(entry->bound, BOUND_LOWER);
    EXPECT_EQ(entry->best_move, nullptr);
}

TEST_F(HashTable, VictimIsTheFirstDeepestOfThisSearch) {
    const uint64_t base = 0xABCDEF00ULL;
    const int32_t depths[] = {2, 7, 7, 1};
    for (int i = 0; i < 4; ++i) write_hash_entry(same_bucket(base, i), 10, depths[i], BOUND_UPPER, nullptr);
    HashEntry* bucket = bucket_of(base);
    // Empty entries are filled from the front, so position i holds key i.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(bucket[i].key, same_bucket(base, i));
    EXPECT_EQ(hash_slots_written_this_search, 4u);
    write_hash_entry(same_bucket(base, 9), 10, 3, BOUND_UPPER, nullptr);
    // Age and bound are equal everywhere, so depth decides: positions 1 and 2 both have 7, and the
    // first of them goes.
    EXPECT_EQ(bucket[1].key, same_bucket(base, 9));
    EXPECT_EQ(bucket[2].key, same_bucket(base, 2));
    EXPECT_EQ(hash_slots_written_this_search, 4u);  // the victim was already this search's
}

TEST_F(HashTable, EmptyThenOldestEntriesGoFirst) {
    const uint64_t base = 0x5000ULL;
    HashEntry* bucket = bucket_of(base);
    for (int i = 0; i < 4; ++i) write_hash_entry(same_bucket(base, i), 10, 1, BOUND_EXACT, nullptr);
    bucket[0].age = 3;
    bucket[1].age = 1;
    bucket[3].age = 2;
    // An all-zero entry counts as empty, because key 0 marks a free slot.
    std::memset(static_cast<void*>(&bucket[2]), 0, sizeof(HashEntry));
    write_hash_entry(same_bucket(base, 7), 10, 1, BOUND_EXACT, nullptr);
    EXPECT_EQ(bucket[2].key, same_bucket(base, 7));
    write_hash_entry(same_bucket(base, 8), 10, 1, BOUND_EXACT, nullptr);
    // Position 2 now has the current age 5, so among the ages 3, 1, 5 and 2 position 1 is the
    // oldest.
    EXPECT_EQ(bucket[1].key, same_bucket(base, 8));
    // Equal values: the lowest position; exact before lower before upper bound.
    for (int i = 0; i < 4; ++i) bucket[i].age = hash_age;
    bucket[0].bound = BOUND_UPPER;
    bucket[1].bound = BOUND_LOWER;
    bucket[2].bound = BOUND_EXACT;
    bucket[3].bound = BOUND_EXACT;
    write_hash_entry(same_bucket(base, 9), 10, 1, BOUND_EXACT, nullptr);
    // Ages and depths are equal here, so the bound decides, and position 2 comes before the other
    // exact entry.
    EXPECT_EQ(bucket[2].key, same_bucket(base, 9));
}

TEST_F(HashTable, ReplacementValueDoesNotWrapAfterManySearches) {
    // 600,000 searches later an entry of search 1 is the oldest by far; in
    // 32 bits its value would have wrapped to a negative number.
    hash_age = 600000;
    const uint64_t base = 0x7700ULL;
    for (int i = 0; i < 4; ++i) write_hash_entry(same_bucket(base, i), 10, 1, BOUND_EXACT, nullptr);
    HashEntry* bucket = bucket_of(base);
    // The other three have age 600000 and the same depth and bound, so the age alone must select
    // this one.
    bucket[3].age = 1;
    write_hash_entry(same_bucket(base, 5), 10, 1, BOUND_EXACT, nullptr);
    EXPECT_EQ(bucket[3].key, same_bucket(base, 5));
}

TEST_F(HashTable, ClearMakesEveryProbeMiss) {
    // The multiplier is odd, so the 200 keys are distinct and non-zero, and they scatter over the
    // buckets.
    for (uint64_t k = 1; k <= 200; ++k) write_hash_entry(k * 0x9E3779B97F4A7C15ULL, 5, 2, BOUND_EXACT, nullptr);
    ASSERT_NE(probe_hash(0x9E3779B97F4A7C15ULL), nullptr);
    clear_hash_table();
    for (uint64_t k = 1; k <= 200; ++k) EXPECT_EQ(probe_hash(k * 0x9E3779B97F4A7C15ULL), nullptr);
    // Clearing empties the entries but does not restart the age.
    EXPECT_EQ(hash_age, 5);
    for (uint64_t i = 0; i < entries(); ++i) ASSERT_EQ(hash_table[i].key, 0u);
}

TEST_F(HashTable, HashFullCountsThisSearchsClaims) {
    // Multiples of 4 fall into a new bucket each time, so every write claims an empty slot.
    for (uint64_t k = 1; k <= 655; ++k) write_hash_entry(k * 4, 5, 2, BOUND_EXACT, nullptr);
    EXPECT_EQ(hash_slots_written_this_search, 655u);
    // 655000 / 65536 = 9.99, cut to 9.
    EXPECT_EQ(hash_full_permille(), 655u * 1000 / 65536);
}

class PrincipalVariation : public HashTable {
protected:
    // Plays the moves from the current position, storing each as an exact entry, then takes them
    // all back. The undo array limits a line to 16 moves.
    void store_line(const char* const* moves, int n) {
        UndoRecord undos[16];
        for (int i = 0; i < n; ++i) {
            Move* move = find_move(moves[i]);
            ASSERT_NE(move, nullptr) << moves[i];
            // Before make_move, because the entry belongs to the position in which the move is
            // played.
            write_hash_entry(board.key, 20, 4, BOUND_EXACT, move);
            // The 0 stands for the set of pinned pieces; none is pinned in the lines used here.
            ASSERT_TRUE(make_move(board, 0, move, undos[i]));
        }
        // Undone in reverse order, since each record only fits the position its move led to.
        for (int i = n - 1; i >= 0; --i) unmake_move(undos[i]);
    }
};

TEST_F(PrincipalVariation, FollowsExactEntriesAndRestoresTheBoard) {
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    const char* line[] = {"e2e4", "e7e5", "g1f3"};
    store_line(line, 3);
    uint64_t key = board.key;
    int32_t count = game_history_count;
    PlyRecord& row = board.plies[0];
    row.pv_end = 0;
    // One later than the stored entries, so the walk's renewal of their age becomes visible.
    hash_age = 6;
    extend_pv_from_hash(0);
    // The position after the third move has no entry, which ends the walk.
    ASSERT_EQ(row.pv_end, 3);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(move_to_text(row.pv[i]), line[i]);
    EXPECT_EQ(board.key, key);
    EXPECT_EQ(game_history_count, count);
    EXPECT_EQ(probe_hash(key)->age, 6);
    EXPECT_EQ(hash_slots_written_this_search, 3u);  // the refreshes are not counted
}

TEST_F(PrincipalVariation, StopsAtARepetitionAndAtTheEndOfTheRow) {
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    // The knights go out and back: the position after four plies repeats.
    const char* line[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    store_line(line, 4);
    PlyRecord& row = board.plies[0];
    row.pv_end = 0;
    extend_pv_from_hash(0);
    // After four plies the starting position is back, and its entry would supply g1f3 again;
    // without the repetition check the walk would go round until the row is full.
    EXPECT_EQ(row.pv_end, 4);

    // The walk starts from the board as it stands and appends at pv_end, so there is room for g1f3
    // and g8f6 only.
    row.pv_end = PV_LENGTH - 2;
    extend_pv_from_hash(0);
    EXPECT_EQ(row.pv_end, PV_LENGTH);
    EXPECT_STREQ(move_to_text(row.pv[PV_LENGTH - 1]), "g8f6");
}

TEST_F(PrincipalVariation, StopsAtAnIllegalStoredMove) {
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    Move* e2e4 = find_move("e2e4");
    ASSERT_NE(e2e4, nullptr);
    UndoRecord undo;
    ASSERT_TRUE(make_move(board, 0, e2e4, undo));
    // The key with black to move, needed below to plant a move that cannot be played there.
    uint64_t key_after = board.key;
    unmake_move(undo);
    write_hash_entry(board.key, 20, 4, BOUND_EXACT, e2e4);
    write_hash_entry(key_after, 20, 4, BOUND_EXACT, e2e4);  // a collision: e2e4 again
    PlyRecord& row = board.plies[0];
    row.pv_end = 0;
    extend_pv_from_hash(0);
    // The first e2e4 is taken; the second is illegal with e2 empty and must be neither played nor
    // added.
    EXPECT_EQ(row.pv_end, 1);
    // A lower bound ends the walk as well.
    write_hash_entry(board.key, 20, 4, BOUND_LOWER, e2e4);
    row.pv_end = 0;
    extend_pv_from_hash(0);
    // Only exact entries are followed, so even a legal first move is left out.
    EXPECT_EQ(row.pv_end, 0);
}

}  // namespace
