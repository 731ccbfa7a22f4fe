// Move ordering: selection order, the root sort, killer and history updates,
// history ageing, and the picker's deferral of losing captures.
#include "board/position_test_support.h"

#include "board/make_move.h"
#include "search/move_ordering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Five distinct records stand for the moves A..E; only their identity matters.
Move* letter_move(int i) { return &move_database[FIRST_WHITE_PIECE_MOVE + i]; }

// Entries before `first` are fillers from letter 20 upward, so they can't be confused with the
// keyed letters, and their scores stay 0 from the value initialisation. The keyed moves start
// again at A whatever `first` is: with `first` = 1 and two keys the list is filler, A, B.
MoveList keyed_list(const std::vector<int64_t>& keys, int first = 0) {
    MoveList list{};
    list.count = first + static_cast<int>(keys.size());
    for (int i = 0; i < first; ++i) list.moves[i] = letter_move(20 + i);
    for (size_t i = 0; i < keys.size(); ++i) {
        list.moves[first + i] = letter_move(static_cast<int>(i));
        list.scores[first + i] = keys[i];
    }
    // Selection works on the first `remaining` entries, so a list left at 0 would look exhausted
    // from the start.
    list.remaining = list.count;
    return list;
}

// Both bounds are inclusive. The letter is the pointer distance from record A, so each entry in
// the range has to come from letter_move.
std::string letters_of(const MoveList& list, int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text += static_cast<char>('A' + (list.moves[i] - letter_move(0)));
    return text;
}

TEST(MoveOrdering, SelectionTakesHighestKeyAndTiesGoToTheHighestIndex) {
    struct Case {
        std::vector<int64_t> keys;
        const char* order;
    };
    // The expected strings follow if the last remaining entry fills the slot of the one taken. For
    // keys 5,1,1,1,1, A goes first and E drops into slot 0, leaving E B C D; ties then go to the
    // highest index, giving D, C, B and finally E.
    const Case cases[] = {
        {{5, 1, 1, 1, 1}, "ADCBE"},
        {{1, 1, 1, 1, 1}, "EDCBA"},
        {{1, 5, 1, 9, 1}, "DBCEA"},
    };
    ensure_engine_initialised();
    for (const Case& c : cases) {
        MoveList list = keyed_list(c.keys);
        std::string order;
        while (list.remaining > 0) order += static_cast<char>('A' + (select_best_entry(list) - letter_move(0)));
        EXPECT_EQ(order, c.order);
    }
}

TEST(MoveOrdering, QuickSortIsDescendingAndLeavesEntryZero) {
    ensure_engine_initialised();
    struct Case {
        std::vector<int64_t> keys;
        const char* order;
    };
    const Case cases[] = {
        {{5, 9, 5, 1}, "CBDE"},   // B C D E as in entries 1..4
        {{3, 3, 3}, "CBD"},       // not stable
    };
    // The expected letters pin the exact order among equal keys, so a sort that places ties
    // differently fails here even though its scores descend.
    for (const Case& c : cases) {
        MoveList list = keyed_list(c.keys, 1);
        // Letters start at entry 1 here: shift them so entry 1 is B.
        for (int i = 1; i < list.count; ++i) list.moves[i] = letter_move(i);
        // Entry 0 holds the filler, which lies outside the sorted range 1..count-1 and must keep
        // its place.
        Move* entry_zero = list.moves[0];
        quick_sort_moves(list, 1, list.count - 1);
        EXPECT_EQ(list.moves[0], entry_zero);
        EXPECT_EQ(letters_of(list, 1, list.count - 1), c.order);
        // Scores are checked apart from the letters because the two arrays have to be exchanged
        // together.
        for (int i = 2; i < list.count; ++i) EXPECT_GE(list.scores[i - 1], list.scores[i]);
    }
    // A range of one entry, where first equals last, must come back unchanged.
    MoveList single = keyed_list({7}, 1);
    Move* before = single.moves[1];
    quick_sort_moves(single, 1, 1);
    EXPECT_EQ(single.moves[1], before);
}

TEST(MoveOrdering, QuickSortOrdersLargeNodeCounts) {
    ensure_engine_initialised();
    MoveList list{};
    list.count = 40;
    // The fixed seed gives the same keys on every run; the unsigned multiplication wraps by
    // definition.
    uint64_t state = 12345;
    for (int i = 0; i < list.count; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        list.moves[i] = letter_move(i);
        list.scores[i] = static_cast<int64_t>(state >> 20);  // up to 2^44, beyond 32 bits
    }
    quick_sort_moves(list, 1, list.count - 1);
    // The comparison starts with entries 1 and 2, since entry 0 has a key too but was left out of
    // the sort.
    for (int i = 2; i < list.count; ++i) EXPECT_GE(list.scores[i - 1], list.scores[i]) << i;
}

// Ply 4 is the node being updated and ply 3 its parent, whose current move receives the
// countermove. History and countermoves live in the global move records, so what one test writes
// is visible to the next unless it is cleared.
class KillerUpdates : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        clear_move_history();
        // std::ref makes the loop write to the board's own records; a plain braced list would hold
        // copies and the reset would be lost.
        for (PlyRecord& ply : {std::ref(board.plies[3]), std::ref(board.plies[4])}) {
            ply.killers[0] = ply.killers[1] = nullptr;
            ply.evasion_killers[0] = ply.evasion_killers[1] = nullptr;
            ply.current_move = nullptr;
        }
        std::vector<Move*> quiet;
        // Takes the first capture and the first three moves that neither capture nor castle. Each
        // record is visited once, so the three quiet moves are distinct.
        for (Move& m : move_database) {
            if (m.captured && !capture) capture = &m;
            if (!m.captured && m.kind != MOVE_CASTLE && quiet.size() < 3) quiet.push_back(&m);
        }
        ASSERT_NE(capture, nullptr);
        // A fatal failure here ends the setup before quiet[2] is read, and the test body is not
        // run.
        ASSERT_EQ(quiet.size(), 3u);
        quiet_a = quiet[0];
        quiet_b = quiet[1];
        previous = quiet[2];
        board.plies[3].current_move = previous;
    }
    void TearDown() override { clear_move_history(); }

    PlyRecord& ply() { return board.plies[4]; }

    Move* quiet_a = nullptr;
    Move* quiet_b = nullptr;
    Move* capture = nullptr;
    Move* previous = nullptr;
};

TEST_F(KillerUpdates, QuietCutoffShiftsKillersRaisesHistoryAndSetsCountermove) {
    ply().current_move = quiet_a;
    update_killers(ply(), 5);
    ply().current_move = quiet_b;
    update_killers(ply(), 3);
    EXPECT_EQ(ply().killers[0], quiet_b);
    EXPECT_EQ(ply().killers[1], quiet_a);
    // The bonus is the depth squared: 5 * 5 = 25 here and 3 * 3 = 9 for the second move.
    EXPECT_EQ(quiet_a->history, 25);
    EXPECT_EQ(quiet_b->history, 9);
    EXPECT_EQ(previous->countermove, quiet_b);

    // Already killer 1: no bonus, killers unchanged, countermove still set.
    previous->countermove = nullptr;
    // A repeated bonus would show as 9 + 49 = 58.
    update_killers(ply(), 7);
    EXPECT_EQ(quiet_b->history, 9);
    EXPECT_EQ(ply().killers[1], quiet_a);
    EXPECT_EQ(previous->countermove, quiet_b);
}

TEST_F(KillerUpdates, CaptureChangesNoKillerButSetsCountermove) {
    // The value is saved first, so the check shows that the capture earned no bonus whatever it
    // started from.
    const int32_t history = capture->history;
    ply().current_move = capture;
    update_killers(ply(), 6);
    EXPECT_EQ(ply().killers[0], nullptr);
    EXPECT_EQ(capture->history, history);
    EXPECT_EQ(previous->countermove, capture);
}

TEST_F(KillerUpdates, EvasionKillersHaveNoCountermove) {
    ply().current_move = quiet_a;
    update_evasion_killers(ply(), 4);
    EXPECT_EQ(ply().evasion_killers[0], quiet_a);
    EXPECT_EQ(ply().killers[0], nullptr);
    // Evasion killers have their own slots but share the history counter, with the same squared
    // bonus: 4 * 4 = 16.
    EXPECT_EQ(quiet_a->history, 16);
    EXPECT_EQ(previous->countermove, nullptr);
}

TEST_F(KillerUpdates, HistorySaturatesInsteadOfWrapping) {
    // Only 10 is left below the maximum while depth 100 is worth 10000, so a plain 32-bit addition
    // would overflow.
    quiet_a->history = INT32_MAX - 10;
    ply().current_move = quiet_a;
    update_killers(ply(), 100);
    EXPECT_EQ(quiet_a->history, INT32_MAX);
}

TEST_F(KillerUpdates, AgeingDividesTowardZero) {
    // A divisor of 16 fits all three values: 31/16 and 17/16 truncate to 1 and -31/16 to -1, where
    // an arithmetic shift by 4 would give -2.
    quiet_a->history = 31;
    quiet_b->history = -31;
    previous->history = 17;
    age_history();
    EXPECT_EQ(quiet_a->history, 1);
    EXPECT_EQ(quiet_b->history, -1);
    EXPECT_EQ(previous->history, 1);
}

// The picker against a real position: hash move first even when it loses
// material, losing captures deferred to the end with picked_in_order 0.
TEST(MovePicker, DefersLosingCapturesButNeverTheHashMove) {
    // Qxd5 loses the queen to the pawn e6; Rxa7 loses the rook to the rook a8.
    set_test_position("r3k3/p7/4p3/3p4/8/8/8/R2QK3 w - -");
    MoveList list = generate_for_position();
    Move* queen_takes = find_generated(list, "d1d5");
    Move* rook_takes = find_generated(list, "a1a7");
    ASSERT_NE(queen_takes, nullptr);
    ASSERT_NE(rook_takes, nullptr);

    struct Pick {
        std::string text;
        int in_order;
    };
    // Plays the picker to its end and records each move. The hash move has to be set before the
    // keys are computed, as its key depends on it. pick_next_move leaves the move made on the
    // board, so it must be unmade before the next pick.
    auto picks_with = [&](Move* hash_move) {
        MoveList moves = generate_for_position();
        moves.try_first_move = hash_move;
        set_search_keys(moves, 2, false);
        moves.remaining = moves.count;
        MoveList deferred{};
        UndoRecord undo{};
        std::vector<Pick> picks;
        while (pick_next_move(moves, deferred, undo)) {
            picks.push_back({move_to_text(moves.picked_move), moves.picked_in_order});
            unmake_move(undo);
        }
        return picks;
    };

    std::vector<Pick> plain = picks_with(nullptr);
    ASSERT_GE(plain.size(), 3u);
    // Both captures lose: they come last, in their key order.
    const bool queen_first = queen_takes->capture_score >= rook_takes->capture_score;
    EXPECT_EQ(plain[plain.size() - 2].text, queen_first ? "d1d5" : "a1a7");
    EXPECT_EQ(plain.back().text, queen_first ? "a1a7" : "d1d5");
    EXPECT_EQ(plain[plain.size() - 2].in_order, 0);
    EXPECT_EQ(plain.back().in_order, 0);
    for (size_t i = 0; i + 2 < plain.size(); ++i) EXPECT_EQ(plain[i].in_order, 1) << plain[i].text;

    std::vector<Pick> hashed = picks_with(queen_takes);
    EXPECT_EQ(hashed.front().text, "d1d5");
    EXPECT_EQ(hashed.front().in_order, 1);
    EXPECT_EQ(hashed.back().text, "a1a7");
    // Equal sizes show that the hash move was brought forward without being lost or offered a
    // second time.
    EXPECT_EQ(hashed.size(), plain.size());
}

TEST(MovePicker, SkipsMovesThatLeaveTheKingAttacked) {
    // The bishop on e2 is pinned by the rook on e8: its moves are refused.
    set_test_position("4r1k1/8/8/8/8/8/4B3/4K3 w - -");
    MoveList moves = generate_for_position();
    set_search_keys(moves, 2, false);
    moves.remaining = moves.count;
    MoveList deferred{};
    UndoRecord undo{};
    std::vector<std::string> made;
    while (pick_next_move(moves, deferred, undo)) {
        made.emplace_back(move_to_text(moves.picked_move));
        unmake_move(undo);
    }
    // Move texts begin with the origin square, and only the bishop stands on e2.
    for (const std::string& text : made) EXPECT_NE(text.substr(0, 2), "e2") << text;
    // Without this check an empty pick list would pass the loop above.
    EXPECT_FALSE(made.empty());
}

TEST(MoveKeys, HashMoveCapturesKillersCountermoveOldKillersHistory) {
    set_test_position("4k3/8/8/3p4/8/2N5/8/4K2R w - -");
    MoveList list = generate_for_position();
    Move* hash_move = find_generated(list, "h1h5");
    Move* capture = find_generated(list, "c3d5");
    Move* killer_1 = find_generated(list, "c3e4");
    Move* killer_2 = find_generated(list, "c3b5");
    Move* counter = find_generated(list, "h1h2");
    Move* old_1 = find_generated(list, "e1d1");
    Move* old_2 = find_generated(list, "e1f1");
    Move* plain = find_generated(list, "c3a4");
    ASSERT_TRUE(hash_move && capture && killer_1 && killer_2 && counter && old_1 && old_2 && plain);
    clear_move_history();
    plain->history = 77;
    // Any record can serve as the previous move, since only its countermove field matters here.
    Move* previous = letter_move(3);
    previous->countermove = counter;
    // For a node at ply 2 the countermove comes from the move at ply 1, and the old killers from
    // ply 0, the same side's previous turn.
    board.plies[1].current_move = previous;
    board.plies[2].killers[0] = killer_1;
    board.plies[2].killers[1] = killer_2;
    board.plies[0].killers[0] = old_1;
    board.plies[0].killers[1] = old_2;

    list.try_first_move = hash_move;
    set_search_keys(list, 2, false);
    // Captures the list by reference, so it reads the new scores after the keys are set again
    // below. The -1 marks a move that is not in the list.
    auto key_of = [&](Move* move) {
        for (int i = 0; i < list.count; ++i)
            if (list.moves[i] == move) return list.scores[i];
        return int64_t{-1};
    };
    EXPECT_EQ(key_of(hash_move), ORDER_HASH_MOVE);
    EXPECT_EQ(key_of(capture), ORDER_CAPTURE_BASE + capture->capture_score);
    EXPECT_EQ(key_of(killer_1), ORDER_KILLER_1);
    EXPECT_EQ(key_of(killer_2), ORDER_KILLER_2);
    EXPECT_EQ(key_of(counter), ORDER_COUNTERMOVE);
    EXPECT_EQ(key_of(old_1), ORDER_OLD_KILLER_1);
    EXPECT_EQ(key_of(old_2), ORDER_OLD_KILLER_2);
    EXPECT_EQ(key_of(plain), 77);

    // In check the ordinary killers and the countermove give no key.
    set_search_keys(list, 2, true);
    EXPECT_EQ(key_of(killer_1), killer_1->history);
    EXPECT_EQ(key_of(counter), counter->history);

    // The board and the move records are global, so the killers, previous move and countermove set
    // here are removed for later tests.
    for (int p : {0, 2}) board.plies[p].killers[0] = board.plies[p].killers[1] = nullptr;
    board.plies[1].current_move = nullptr;
    previous->countermove = nullptr;
    clear_move_history();
}

}  // namespace
