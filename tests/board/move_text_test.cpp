/*
 * Checks how move records are turned into coordinate text, including the null move, promotion
 * letters and the two spellings of castling. The converter returns text held in one shared buffer,
 * and castling text also depends on a global option and on the current position. The fixture
 * therefore clears the game state around a test and puts the start position back afterwards.
 */
#include "board/move_text.h"

#include <gtest/gtest.h>

#include <string>

#include "board/castling.h"
#include "board/fen.h"
#include "board/move_database.h"
#include "board_test_support.h"
#include "uci/command_loop.h"

namespace {

class MoveText : public testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        new_game_clear();
    }
    void TearDown() override {
        new_game_clear();
        set_position_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    }
};

// Copies the result at once, since the next conversion overwrites move_text.
std::string text(const Move* m) { return move_to_text(m); }

TEST_F(MoveText, OrdinaryMoves) {
    EXPECT_EQ(text(nullptr), "0000");
    EXPECT_EQ(std::string(move_text), "0000");
    EXPECT_EQ(text(move_lookup[E2][E4][PAWN]), "e2e4");
    EXPECT_EQ(text(move_lookup[G8][F6][KNIGHT + BLACK_PIECE]), "g8f6");
    const Move* b7a8 = move_lookup[B7][A8][PAWN];
    // The offset is 4 * captured type + promotion slot, so this is the capture of a rook with slot
    // 0, a knight.
    EXPECT_EQ(text(&b7a8[4 * ROOK + 0]), "b7a8n");
    EXPECT_EQ(text(&b7a8[4 * ROOK + 3]), "b7a8q");
    EXPECT_EQ(text(&move_lookup[E2][E1][PAWN + BLACK_PIECE][1]), "e2e1b");
    EXPECT_EQ(text(&move_lookup[E7][E8][PAWN][2]), "e7e8r");
    EXPECT_EQ(std::string(move_text), "e7e8r");
}

// The record stays the same and only its spelling changes: king to destination with the option at
// 0, king to rook square with it at 1.
TEST_F(MoveText, CastlingFollowsTheOption) {
    engine_control.uci_chess960.store(0);
    EXPECT_EQ(text(&move_database[0]), "e1g1");
    EXPECT_EQ(text(&move_database[3]), "e8c8");
    engine_control.uci_chess960.store(1);
    EXPECT_EQ(text(&move_database[0]), "e1h1");
    EXPECT_EQ(text(&move_database[3]), "e8a8");
}

// The king already stands on g1, its castling destination. Written the ordinary way the move would
// start and end on the same square, so the rook's square is used under either setting.
TEST_F(MoveText, Chess960KingOnItsDestination) {
    ASSERT_TRUE(set_position_from_fen("4k3/8/8/8/8/8/8/6KR w H -"));
    engine_control.uci_chess960.store(1);
    EXPECT_EQ(text(&move_database[0]), "g1h1");
    // Even with the option off it stays a real move, never the null move.
    engine_control.uci_chess960.store(0);
    EXPECT_EQ(text(&move_database[0]), "g1h1");
}

}  // namespace
