// The generators outside check: order, promotions, pins, castling and the
// capture list.
#include "position_test_support.h"

#include <gtest/gtest.h>

namespace {

// Single pushes come before double steps, both from the a-file to the h-file, and the knight moves
// follow. Other code may depend on this order, so a change here is a change of behaviour.
TEST(GenerateMoves, StartPositionInGenerationOrder) {
    set_test_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    MoveList list = generate_for_position();
    EXPECT_EQ(joined(move_texts(list)),
              "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 "
              "b1a3 b1c3 g1f3 g1h3");
    EXPECT_EQ(list.remaining, 20);
    EXPECT_EQ(list.pinned, 0u);
}

// The generator leaves the first move to try, the picking state and the scores as the caller set
// them. A caller that reuses a list has to reset these itself.
TEST(GenerateMoves, KeepsTheFieldsItDoesNotOwn) {
    set_test_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    MoveList list{};
    list.try_first_move = &move_database[100];
    list.picked_in_order = 7;
    list.scores[0] = 42;
    generate_moves(list);
    EXPECT_EQ(list.try_first_move, &move_database[100]);
    EXPECT_EQ(list.picked_in_order, 7);
    EXPECT_EQ(list.scores[0], 42);
}

TEST(GenerateMoves, CastlingComesFirstEvenThroughAttackedSquares) {
    // The rook on f8 covers f1: castling is still listed, make_move refuses it.
    set_test_position("4kr2/8/8/8/8/8/P7/R3K2R w KQ -");
    MoveList list = generate_for_position();
    // Stops the test before the indexing below if fewer than three moves were generated.
    ASSERT_GE(list.count, 3);
    EXPECT_EQ(list.moves[0], &move_database[0]);
    EXPECT_EQ(list.moves[1], &move_database[1]);
    EXPECT_STREQ(move_to_text(list.moves[2]), "a2a3");
}

TEST(GenerateMoves, CastlingNeedsItsEmptySquares) {
    // The knight on g1 blocks short castling. The one on b1 blocks long castling, although only
    // the rook would pass over that square.
    set_test_position("r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq -");
    MoveList list = generate_for_position();
    for (int i = 0; i < list.count; ++i) EXPECT_NE(list.moves[i]->kind, MOVE_CASTLE);
    set_test_position("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
    list = generate_for_position();
    // Black's castling records are 2 and 3, again short before long.
    EXPECT_EQ(list.moves[0], &move_database[2]);
    EXPECT_EQ(list.moves[1], &move_database[3]);
}

// A knight can never stay on the line of its pin, so it is skipped as a whole instead of being
// left for make_move to refuse.
TEST(GenerateMoves, PinnedKnightYieldsNothing) {
    set_test_position("4r2k/8/8/8/4N3/8/8/4K3 w - -");
    MoveList list = generate_for_position();
    EXPECT_EQ(list.pinned, square_bit(E4));
    for (int i = 0; i < list.count; ++i) EXPECT_NE(list.moves[i]->from, E4);

    // A second piece on the line, of either colour, ends the pin.
    for (const char* fen : {"4r2k/8/4p3/8/4N3/8/8/4K3 w - -", "4r2k/8/4P3/8/4N3/8/8/4K3 w - -"}) {
        set_test_position(fen);
        list = generate_for_position();
        EXPECT_EQ(list.pinned, 0u) << fen;
        EXPECT_NE(find_generated(list, "e4f6"), nullptr) << fen;
    }
}

TEST(GenerateMoves, PinnedSlidersAndPawnsAreGenerated) {
    // Pawn e2 pinned by the rook on e8, bishop d2 by the bishop on a5.
    set_test_position("4r2k/8/8/b7/8/8/3BP3/4K3 w - -");
    MoveList list = generate_for_position();
    // Both pieces are reported as pinned and still generate moves, because a slider or pawn may
    // move along its pin line, as d2c3 does here. Users of the list must expect illegal moves in
    // it.
    EXPECT_EQ(list.pinned, square_bit(D2) | square_bit(E2));
    EXPECT_NE(find_generated(list, "e2e4"), nullptr);
    EXPECT_NE(find_generated(list, "d2c3"), nullptr);
    EXPECT_NE(find_generated(list, "d2e3"), nullptr);  // off the pin line: left to make_move
}

// The full generator lists knight, bishop, rook and queen for both a7a8 and a7b8. The capture
// generator keeps only the queen, and it includes a7a8q although nothing is taken.
TEST(GenerateMoves, PromotionsGiveFourRecordsCapturesListOne) {
    set_test_position("1n5k/P7/8/8/8/8/8/K7 w - -");
    MoveList list = generate_for_position();
    EXPECT_EQ(joined(move_texts(list)),
              "a7a8n a7a8b a7a8r a7a8q a7b8n a7b8b a7b8r a7b8q a1b1 a1a2 a1b2");
    MoveList captures{};
    generate_captures(board, captures);
    EXPECT_EQ(joined(move_texts(captures)), "a7a8q a7b8q");
    EXPECT_EQ(captures.remaining, 2);
}

TEST(GenerateMoves, RecordsMatchTheBoard) {
    // Every record names the piece on its from square and the piece it takes.
    set_test_position("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1");
    for (int side = 0; side < 2; ++side) {
        MoveList list = generate_for_position();
        ASSERT_GT(list.count, 0);
        for (int i = 0; i < list.count; ++i) {
            const Move* move = list.moves[i];
            ASSERT_NE(move, nullptr);
            EXPECT_EQ(move->piece, board.squares[move->from]) << move_to_text(move);
            // En passant names a captured pawn while its target square is empty, so comparing the
            // two would fail.
            if (move->kind != MOVE_EN_PASSANT && move->kind != MOVE_CASTLE) {
                EXPECT_EQ(move->captured, board.squares[move->to]) << move_to_text(move);
            }
        }
        // Loads a position with Black to move for the second pass. It has to come after the
        // checks, because the first pass uses the position set before the loop.
        set_test_position("r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1");
    }
}

TEST(GenerateMoves, EnPassantThroughBothGenerators) {
    set_test_position("4k3/8/8/2PpP3/8/8/8/4K3 w - d6");
    MoveList list = generate_for_position();
    MoveList captures{};
    generate_captures(board, captures);
    for (const MoveList* l : {&list, &captures}) {
        int en_passant = 0;
        for (int i = 0; i < l->count; ++i) en_passant += l->moves[i]->kind == MOVE_EN_PASSANT;
        // The pawns on c5 and e5 can both take on d6, so two records are expected from either
        // generator.
        EXPECT_EQ(en_passant, 2);
    }
    // Captures towards the a-file come first, which puts e5d6 ahead of c5d6.
    EXPECT_EQ(joined(move_texts(captures)), "e5d6 c5d6");
}

TEST(GenerateCaptures, QuietPositionGivesAnEmptyListButSetsPinned) {
    set_test_position("4r2k/8/8/8/4N3/8/8/4K3 w - -");
    MoveList list{};
    // Stale values show that the generator resets both counters even when it finds nothing to
    // capture.
    list.count = 99;
    list.remaining = 99;
    generate_captures(board, list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.remaining, 0);
    EXPECT_EQ(list.pinned, square_bit(E4));
}

TEST(GenerateCaptures, OrderAndTargets) {
    // Pawn captures left then right, then knight, king, rook, bishop, queen (rook lines first).
    set_test_position("7k/8/2n1r3/3P4/1b4p1/8/2N5/K2Q3r w - -");
    MoveList list{};
    generate_captures(board, list);
    EXPECT_EQ(joined(move_texts(list)), "d5c6 d5e6 c2b4 d1h1 d1g4");
    // The queen is pinned by the rook on h1, yet d1g4 is listed although it leaves the pin line.
    // The capture list too is only pseudo-legal.
    EXPECT_EQ(list.pinned, square_bit(D1));
}

}  // namespace
