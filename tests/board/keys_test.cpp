/*
 * Checks the hash keys at two levels. First the compiled random table is compared with its data
 * file, and the piece, castling, en passant, side and material tables derived from it are checked
 * for the right order. Then positions are loaded through the FEN reader, and the resulting board
 * keys are compared with the published Polyglot values or with each other. The later tests depend
 * on the earlier ones in meaning, though not in execution: a wrong table would make the position
 * keys fail too.
 */
#include "board/keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board_test_support.h"
#include "support/test_data.h"

namespace {

class PositionKeys : public testing::Test {
protected:
    void SetUp() override { ensure_engine_initialised(); }
};

TEST_F(PositionKeys, CompiledTableMatchesTheDataFile) {
    const std::vector<uint64_t> values = polyglot_random_table();
    // Stops here if loading the file has already recorded a failure. An empty result would
    // otherwise let the loop pass without comparing anything.
    ASSERT_FALSE(HasFailure());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(polyglot_random64[i], values[i]) << i;
}

TEST_F(PositionKeys, TablesFollowPolyglotOrder) {
    EXPECT_EQ(piece_square_keys[PAWN + BLACK_PIECE][0], polyglot_random64[0]);
    // The table runs in blocks of 64 squares, black before white within a piece type: block 0 is
    // the black pawn, 3 the white knight and 11 the white king.
    EXPECT_EQ(piece_square_keys[KING][63], polyglot_random64[64 * 11 + 63]);
    EXPECT_EQ(piece_square_keys[KNIGHT][B1], polyglot_random64[64 * 3 + B1]);
    for (int s = 0; s < 64; ++s) {
        // Codes without a piece have zero keys, so XORing them in changes nothing.
        EXPECT_EQ(piece_square_keys[0][s], 0u);
        EXPECT_EQ(piece_square_keys[7][s], 0u);
        EXPECT_EQ(piece_square_keys[8][s], 0u);
        EXPECT_EQ(piece_square_keys[15][s], 0u);
    }
    EXPECT_EQ(castle_keys[0], 0u);
    EXPECT_EQ(castle_keys[15], polyglot_random64[768] ^ polyglot_random64[769] ^ polyglot_random64[770] ^
                                   polyglot_random64[771]);
    // Castling keys combine by XOR just as the right bits do: 5 ^ 3 = 6, because the shared bit 1
    // cancels out.
    EXPECT_EQ(castle_keys[5] ^ castle_keys[3], castle_keys[6]);
    EXPECT_EQ(en_passant_keys[7], polyglot_random64[779]);
    EXPECT_EQ(side_key, polyglot_random64[780]);
    EXPECT_EQ(material_keys[KNIGHT][0], 0u);
    EXPECT_EQ(material_keys[KNIGHT][1], polyglot_random64[9]);
    // A count past the end of the table yields 0 instead of reading beyond it.
    EXPECT_EQ(material_key_term(KNIGHT, 10), 0u);
}

TEST_F(PositionKeys, PublishedPolyglotKeys) {
    struct Case {
        const char* fen;
        uint64_t key;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463b96181691fc9cULL},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ULL},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756b94461c50fb0ULL},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662fafb965db29d4ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22a48b5a8e47ff78ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652a607ca3f242c1ULL},
        {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00fdd303c946bdd9ULL},
        {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3c8123ea7b067637ULL},
        {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5c3f9b829b279560ULL},
    };
    for (const Case& c : cases) {
        // An en passant square enters the key only if a pawn can capture there. After e3 no black
        // pawn stands beside e4, so the square adds nothing; with c3 the black pawn on b4 can
        // take, and it does.
        ASSERT_TRUE(set_position_from_fen(c.fen)) << c.fen;
        EXPECT_EQ(board.key, c.key) << c.fen;
        EXPECT_EQ(game_history_count, 0);
        EXPECT_EQ(game_history[0], board.key);
    }
}

TEST_F(PositionKeys, OtherSideToMoveDiffersBySideKey) {
    ASSERT_TRUE(set_position_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"));
    // The pawn-king key includes the side to move, while the material key does not.
    uint64_t key = board.key, pawn_king = board.pawn_king_key, material = board.material_key;
    ASSERT_TRUE(set_position_from_fen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -"));
    EXPECT_EQ(board.key ^ key, side_key);
    EXPECT_EQ(board.pawn_king_key ^ pawn_king, side_key);
    EXPECT_EQ(board.material_key, material);
}

TEST_F(PositionKeys, MaterialKeys) {
    ASSERT_TRUE(set_position_from_fen("k7/8/8/8/8/8/8/K7 w - -"));
    // The kings add nothing to the material key, so a bare-kings position gives 0.
    EXPECT_EQ(board.material_key, 0u);
    ASSERT_TRUE(set_position_from_fen("k7/8/8/8/8/8/8/KQ6 w - -"));
    EXPECT_EQ(board.material_key, material_keys[QUEEN][1]);
    // Ten knights keep the key of nine: counts past nine add nothing.
    ASSERT_TRUE(set_position_from_fen("k7/8/8/8/8/8/1NNNNNNN/KNN5 w - -"));
    // Seven knights on rank 2 and two on rank 1.
    uint64_t nine = board.material_key;
    ASSERT_TRUE(set_position_from_fen("k7/8/8/8/8/8/NNNNNNNN/KNN5 w - -"));
    EXPECT_EQ(board.material_key, nine);
    // Squares do not matter, only the counts.
    ASSERT_TRUE(set_position_from_fen("k7/p7/8/8/8/8/PN6/K7 w - -"));
    uint64_t first = board.material_key;
    ASSERT_TRUE(set_position_from_fen("k7/7p/8/8/3N4/4P3/8/7K b - -"));
    EXPECT_EQ(board.material_key, first);
}

}  // namespace
