/*
 * Checks how king and rook start squares turn into castling rules, move records, rights and masks.
 * The tests call set_castling_squares and then read the global tables it rewrites: `castle_rules`
 * and `move_database` share an index, 0 and 1 for White's short and long side, 2 and 3 for
 * Black's. Since those tables outlive a test, the fixture restores the orthodox setup before and
 * after each one.
 */
#include "board/castling.h"

#include <gtest/gtest.h>

#include "board/keys.h"
#include "board/move_database.h"
#include "board_test_support.h"

namespace {

class CastlingRules : public testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        reset_castling_standard();
        // Runs after the reset so that the masks match the orthodox rules again.
        recompute_castling_masks();
        board.castling_rights = 0;
        castle_setup_changed = 0;
    }
    void TearDown() override {
        reset_castling_standard();
        recompute_castling_masks();
    }
};

TEST_F(CastlingRules, OrthodoxRules) {
    const CastleRule& r1 = castle_rules[1];
    // b1 must be empty for the rook to pass but may be attacked, since the king only crosses d1
    // and lands on c1.
    EXPECT_EQ(r1.empty_squares, squares_named({"b1", "c1", "d1"}));
    EXPECT_EQ(r1.safe_squares, squares_named({"c1", "d1"}));
    EXPECT_EQ(r1.rook_from_to, squares_named({"a1", "d1"}));
    EXPECT_EQ(castle_rules[2].rook_piece, ROOK + BLACK_PIECE);
    EXPECT_EQ(castle_rules[3].rights_bit, CASTLE_BLACK_LONG);
    EXPECT_EQ(move_database[2].from_to, squares_named({"e8", "g8"}));
}

TEST_F(CastlingRules, SameSquaresChangeNothingButTheRights) {
    // A copy, not a reference: the record is rewritten in place, and a reference would compare it
    // with itself.
    Move before = move_database[0];
    set_castling_squares(E1, H1);
    EXPECT_EQ(castle_setup_changed, 0);
    EXPECT_EQ(board.castling_rights, CASTLE_WHITE_SHORT);
    EXPECT_EQ(move_database[0].key_delta, before.key_delta);
}

TEST_F(CastlingRules, KingAlreadyOnItsDestination) {
    set_castling_squares(G1, H1);
    EXPECT_EQ(castle_setup_changed, 1);
    const Move& m = move_database[0];
    EXPECT_EQ(m.from, G1);
    EXPECT_EQ(m.to, G1);
    // From and to are the same square, so their bits cancel under XOR. The king's keys cancel
    // likewise, leaving only the rook's two squares and the side key in `key_delta`.
    EXPECT_EQ(m.from_to, 0u);
    EXPECT_EQ(m.pawn_key_delta, side_key);
    EXPECT_EQ(m.key_delta, side_key ^ piece_square_keys[ROOK][H1] ^ piece_square_keys[ROOK][F1]);
    EXPECT_EQ(castle_rules[0].empty_squares, squares_named({"f1"}));
    EXPECT_EQ(castle_rules[0].safe_squares, 0u);
}

TEST_F(CastlingRules, KingOnB1WithBothRooks) {
    set_castling_squares(B1, A1);
    set_castling_squares(B1, H1);
    EXPECT_EQ(board.castling_rights, CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG);
    const CastleRule& long_rule = castle_rules[1];
    EXPECT_EQ(long_rule.rook_from, A1);
    EXPECT_EQ(long_rule.rook_to, D1);
    // The rook goes from a1 to d1 across b1, but b1 holds the castling king itself and is not
    // required to be empty.
    EXPECT_EQ(long_rule.empty_squares, squares_named({"c1", "d1"}));
    EXPECT_EQ(long_rule.safe_squares, squares_named({"c1"}));
    EXPECT_EQ(move_database[1].from, B1);
    EXPECT_EQ(move_database[1].to, C1);
    const CastleRule& short_rule = castle_rules[0];
    EXPECT_EQ(short_rule.rook_to, F1);
    EXPECT_EQ(move_database[0].to, G1);
    EXPECT_EQ(short_rule.empty_squares, squares_named({"c1", "d1", "e1", "f1", "g1"}));
    EXPECT_EQ(short_rule.safe_squares, squares_named({"c1", "d1", "e1", "f1", "g1"}));

    // Called after both set calls, so the masks checked below reflect both rooks and the king on
    // b1.
    recompute_castling_masks();
    // Any move touching b1 clears both white rights; touching h1 only the short one.
    EXPECT_EQ(move_lookup[B1][B2][KING]->castling_mask, 12);
    // A mask holds the rights that survive a move: 14 is binary 1110 and drops bit 1, 12 is 1100
    // and drops both white bits. 15 keeps everything, as e1 is no longer the king's square.
    EXPECT_EQ(move_lookup[H1][H5][ROOK]->castling_mask, 14);
    EXPECT_EQ(move_lookup[E1][E2][KING]->castling_mask, 15);
}

TEST_F(CastlingRules, KingF1RookH1LandsOnTheKingsSquare) {
    set_castling_squares(F1, H1);
    // The rook lands on f1, which the king is leaving, so only g1 has to be empty.
    EXPECT_EQ(castle_rules[0].empty_squares, squares_named({"g1"}));
    EXPECT_EQ(castle_rules[0].safe_squares, squares_named({"g1"}));
    EXPECT_EQ(castle_rules[0].rook_to, F1);
}

TEST_F(CastlingRules, SideOfTheRookPicksTheRule) {
    set_castling_squares(E8, A8);
    EXPECT_EQ(board.castling_rights, CASTLE_BLACK_LONG);
    // Rights add up from call to call, so they are cleared before the next check.
    board.castling_rights = 0;
    // A rook on b1 is still left of the king on e1 and gets the long rule; it need not stand in
    // the corner.
    set_castling_squares(E1, B1);
    EXPECT_EQ(board.castling_rights, CASTLE_WHITE_LONG);
    EXPECT_EQ(castle_rules[1].rook_from, B1);
}

TEST_F(CastlingRules, ResetRestoresOrthodoxRecords) {
    set_castling_squares(B1, H1);
    reset_castling_standard();
    EXPECT_EQ(move_database[0].from, E1);
    EXPECT_EQ(move_database[0].to, G1);
    EXPECT_EQ(castle_rules[0].king_from, E1);
    EXPECT_EQ(move_database[0].key_delta, piece_square_keys[KING][E1] ^ piece_square_keys[KING][G1] ^
                                             piece_square_keys[ROOK][H1] ^ piece_square_keys[ROOK][F1] ^ side_key);
}

}  // namespace
