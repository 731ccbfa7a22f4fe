#include "eval/pawns.h"

#include <gtest/gtest.h>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/eval_record.h"
#include "eval/eval_tables.h"
#include "eval/engine_setup.h"

namespace {

constexpr uint64_t bit(int square) { return 1ULL << square; }

// The entry of the current board, computed afresh outside the table.
PawnHashEntry fresh_entry() {
    PawnHashEntry entry;
    compute_pawn_entry(&board, &entry);
    return entry;
}

void expect_same_entry(const PawnHashEntry& a, const PawnHashEntry& b, const char* fen) {
    EXPECT_EQ(a.key, b.key) << fen;
    EXPECT_EQ(a.mg, b.mg) << fen;
    EXPECT_EQ(a.eg, b.eg) << fen;
    EXPECT_EQ(a.pawn_ending_score, b.pawn_ending_score) << fen;
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(a.front_span[c], b.front_span[c]) << fen;
        EXPECT_EQ(a.rear_span[c], b.rear_span[c]) << fen;
        EXPECT_EQ(a.pawn_attacks[c], b.pawn_attacks[c]) << fen;
        EXPECT_EQ(a.passed[c], b.passed[c]) << fen;
        EXPECT_EQ(a.outposts[c], b.outposts[c]) << fen;
        EXPECT_EQ(a.doubled[c], b.doubled[c]) << fen;
        EXPECT_EQ(a.backward[c], b.backward[c]) << fen;
        EXPECT_EQ(a.isolated[c], b.isolated[c]) << fen;
        EXPECT_EQ(a.weak[c], b.weak[c]) << fen;
        EXPECT_EQ(a.half_open_files[c], b.half_open_files[c]) << fen;
        EXPECT_EQ(a.king_attack_seed[c], b.king_attack_seed[c]) << fen;
        EXPECT_EQ(a.pawn_count[c], b.pawn_count[c]) << fen;
        EXPECT_EQ(a.weak_on_half_open[c], b.weak_on_half_open[c]) << fen;
    }
    EXPECT_EQ(a.open_files, b.open_files) << fen;
}

PawnHashEntry entry_of(const char* fen) {
    set_fen(fen);
    return fresh_entry();
}

TEST(PawnStructure, StartPositionIsBalanced) {
    PawnHashEntry e = entry_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(e.mg, 0);
    EXPECT_EQ(e.eg, 0);
    EXPECT_EQ(e.pawn_ending_score, 0);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(e.passed[c], 0u);
        EXPECT_EQ(e.doubled[c], 0u);
        EXPECT_EQ(e.backward[c], 0u);
        EXPECT_EQ(e.isolated[c], 0u);
        EXPECT_EQ(e.half_open_files[c], 0u);
        EXPECT_EQ(e.pawn_count[c], 8);
        EXPECT_EQ(e.king_attack_seed[c], 0);
    }
    EXPECT_EQ(e.open_files, 0u);
    EXPECT_EQ(e.pawn_attacks[0], 0xFFULL << 16);
    EXPECT_EQ(e.pawn_attacks[1], 0xFFULL << 40);
}

TEST(PawnStructure, LonePassedPawnInPawnEnding) {
    // The black king catches the e-pawn and the white king does not cover its
    // path, so there is no race; the kings' values cancel.
    PawnHashEntry e = entry_of("6k1/8/8/4P3/8/8/8/6K1 w - -");
    EXPECT_EQ(e.passed[0], bit(E5));
    EXPECT_EQ(e.isolated[0], bit(E5));
    int expected = passed_pawn_values[0][E5] + piece_square_values[PAWN][1][E5];
    EXPECT_EQ(expected, 60 + 93);
    EXPECT_EQ(e.pawn_ending_score, expected);

    PawnHashEntry other = entry_of("6k1/8/8/4P3/8/8/8/6K1 b - -");
    EXPECT_NE(other.key, e.key);
    EXPECT_EQ(other.pawn_ending_score, -expected);
}

TEST(PawnStructure, DoubledPawnsAreTheRearOnes) {
    PawnHashEntry two = entry_of("4k3/8/8/4P3/4P3/8/8/4K3 w - -");
    EXPECT_EQ(two.doubled[0], bit(E4));
    EXPECT_EQ(two.passed[0], bit(E5));
    EXPECT_EQ(two.weak[0], bit(E4) | bit(E5));  // both isolated, e4 also doubled
    PawnHashEntry three = entry_of("4k3/8/8/4P3/4P3/4P3/8/4K3 w - -");
    EXPECT_EQ(three.doubled[0], bit(E3) | bit(E4));

    // Against e5 alone, e4 adds its square value, -37 doubled, -5 backward
    // (blocked, no neighbour), -10 both, and a second isolated pawn.
    EXPECT_EQ(two.backward[0], bit(E4));
    EXPECT_EQ(two.weak_on_half_open[0], 1);
    PawnHashEntry apart = entry_of("4k3/8/8/4P3/8/8/8/4K3 w - -");
    int32_t e4_mg = piece_square_values[PAWN][0][E4];
    int32_t e4_eg = piece_square_values[PAWN][1][E4];
    EXPECT_EQ(two.mg - apart.mg, e4_mg - 37 - 5 - 10 + isolated_pawn_penalties[0][2] - isolated_pawn_penalties[0][1]);
    EXPECT_EQ(two.eg - apart.eg, e4_eg - 37 - 5 - 10 + isolated_pawn_penalties[1][2] - isolated_pawn_penalties[1][1]);
}

TEST(PawnStructure, BackwardPawnsAndOutposts) {
    // e3 cannot advance past the black d5 pawn's guard and no white pawn can
    // come to its side; d5 is blocked by d4 with no black pawn beside it.
    PawnHashEntry e = entry_of("4k3/8/8/3p4/3P4/4P3/8/4K3 w - -");
    EXPECT_EQ(e.backward[0], bit(E3));
    EXPECT_EQ(e.backward[1], bit(D5));
    EXPECT_EQ(e.outposts[0], bit(C5) | bit(E5));
    EXPECT_EQ(e.outposts[1], bit(C4) | bit(E4));  // no white pawn can ever take on them
    EXPECT_EQ(e.passed[0] | e.passed[1], 0u);
    EXPECT_EQ(e.half_open_files[0], 0u);
    EXPECT_EQ(e.half_open_files[1], file_mask_by_square[E3]);
}

TEST(PawnStructure, NoPawnsLeavesOnlyKingTerms) {
    PawnHashEntry e = entry_of("6k1/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(e.open_files, ~0ULL);
    EXPECT_EQ(e.pawn_count[0], 0);
    EXPECT_EQ(e.pawn_count[1], 0);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(e.front_span[c] | e.rear_span[c] | e.pawn_attacks[c] | e.passed[c], 0u);
    }
    // The black king in its shelter zone lacks its key pawn: -45 and a seed;
    // the white king on e1 is in no zone.
    EXPECT_EQ(e.king_attack_seed[0], 0);
    EXPECT_EQ(e.king_attack_seed[1], 50);
    int32_t kings_mg = piece_square_values[KING][0][E1] - piece_square_values[KING + BLACK_PIECE][0][G8];
    EXPECT_EQ(e.mg, kings_mg + 45);
}

TEST(PawnStructure, ShelterWithEnemyPawnInFront) {
    // Full shelter +15, black pawn on f3 -25: -10 and one seed. The same pawns
    // with the king on e1 differ by the shelter and the king's square value.
    PawnHashEntry sheltered = entry_of("4k3/8/8/8/8/5p2/5PPP/6K1 w - -");
    PawnHashEntry open_king = entry_of("4k3/8/8/8/8/5p2/5PPP/4K3 w - -");
    EXPECT_EQ(sheltered.king_attack_seed[0], 50);
    EXPECT_EQ(open_king.king_attack_seed[0], 0);
    int32_t king_mg = piece_square_values[KING][0][G1] - piece_square_values[KING][0][E1];
    EXPECT_EQ(sheltered.mg - open_king.mg, king_mg - 10);
}

TEST(PawnStructure, StormOnlyWithoutCastlingRights) {
    // Kings on opposite wings: the white a-pawn on a5 (-10) storms, the black
    // h-pawn still on h7 (-50) has not started: storm = -10 - (-50) = 40.
    set_fen("2k5/7p/8/P7/8/8/8/6K1 w - -");
    PawnHashEntry without_rights = fresh_entry();
    board.castling_rights = CASTLE_BLACK_LONG;
    PawnHashEntry with_rights = fresh_entry();
    board.castling_rights = 0;
    EXPECT_EQ(without_rights.mg - with_rights.mg, 40);
    EXPECT_EQ(without_rights.eg, with_rights.eg);

    // A king on the e-file: no storm either way.
    set_fen("4k3/7p/8/P7/8/8/8/6K1 w - -");
    PawnHashEntry central = fresh_entry();
    board.castling_rights = CASTLE_BLACK_LONG;
    EXPECT_EQ(fresh_entry().mg, central.mg);
    board.castling_rights = 0;
}

TEST(PawnStructure, UnstoppablePasserWinsTheRace) {
    // a2 outruns the black king on h1 even with black to move: +300 + 20 x 1.
    PawnHashEntry e = entry_of("8/8/8/8/4K3/8/P7/7k b - -");
    int32_t kings = piece_square_values[KING][1][E4] - piece_square_values[KING + BLACK_PIECE][1][H1];
    int32_t pawn = passed_pawn_values[0][A2] + piece_square_values[PAWN][1][A2];
    EXPECT_EQ(e.pawn_ending_score, -(kings + pawn + 320));

    // Both sides unstoppable: h2 queens next move, far ahead of a5.
    PawnHashEntry race = entry_of("7k/8/8/P7/8/8/7p/K7 w - -");
    EXPECT_LT(race.pawn_ending_score, -400);
}

TEST(PawnStructure, RaceOfEqualLengthGoesToTheSideThatMovesFirst) {
    // b5 needs three moves, g3 two: black queens first with white to move.
    // The flipped position (black's b4 against white's g6, black to move) is
    // the same race, and white queens first there.
    const char* fen = "8/8/5k2/1P2p3/2p1P3/K5p1/8/8 w - -";
    PawnHashEntry e = entry_of(fen);
    EXPECT_LT(e.pawn_ending_score, -300);
    PawnHashEntry flipped = entry_of("8/8/k5P1/2P1p3/1p2P3/5K2/8/8 b - -");
    EXPECT_EQ(flipped.pawn_ending_score, e.pawn_ending_score);
    // Level races: the side to move queens first.
    EXPECT_GT(entry_of("7k/8/8/P7/7p/8/8/K7 w - -").pawn_ending_score, 300);
    EXPECT_GT(entry_of("7k/8/8/P7/7p/8/8/K7 b - -").pawn_ending_score, 300);
}

TEST(PawnTable, HitReturnsWhatTheMissComputed) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ -",
        "8/5pk1/6p1/1P5p/7P/6P1/5PK1/8 b - -",
        "6k1/8/8/4P3/8/8/8/6K1 w - -",
        "2kr3r/ppp2ppp/8/3P4/8/8/PP3PPP/2KR3R w - -",
    };
    for (const char* fen : fens) {
        set_fen(fen);
        PawnHashEntry expected = fresh_entry();
        PawnHashEntry& slot = pawn_hash_table[board.pawn_king_key & pawn_hash_mask];
        slot.key = 0;  // force a miss
        EvalRecord record{};
        record.all_attacks[0] = &record.attacks[0];
        record.all_attacks[1] = &record.attacks[8];
        PawnHashEntry* miss = evaluate_pawns(&board, &record);
        EXPECT_EQ(miss, &slot);
        expect_same_entry(*miss, expected, fen);
        EvalRecord again{};
        again.all_attacks[0] = &again.attacks[0];
        again.all_attacks[1] = &again.attacks[8];
        PawnHashEntry* hit = evaluate_pawns(&board, &again);
        EXPECT_EQ(hit, miss);
        expect_same_entry(*hit, expected, fen);
        EXPECT_EQ(again.attacks[PAWN], expected.pawn_attacks[0]);
        EXPECT_EQ(again.attacks[PAWN + BLACK_PIECE], expected.pawn_attacks[1]);
        EXPECT_EQ(again.king_attack_weight[0], expected.king_attack_seed[0]);
        EXPECT_EQ(again.king_attack_weight[1], expected.king_attack_seed[1]);
    }
}

}  // namespace
