// The static exchange test and the legality test of outside moves.
#include "position_test_support.h"

#include "board/legality.h"

#include <gtest/gtest.h>

namespace {

// One exchange: the position, the capture in coordinate notation, and the exact value
// see_not_losing must return, 1 when the exchange loses no material and 0 when it does.
struct ExchangeCase {
    const char* what;
    const char* fen;
    const char* move;
    int not_losing;
};

// Even trades count as not losing, so rook takes defended rook expects 1, while rook takes
// defended knight gives up the larger piece and expects 0. With a second rook behind the first,
// the recapture on d5 is answered in turn, which makes taking the knight worthwhile.
const ExchangeCase EXCHANGE_CASES[] = {
    {"pawn takes a defended pawn", "4k3/8/2p5/3p4/4P3/8/8/4K3 w - -", "e4d5", 1},
    {"knight takes a defended bishop", "4k3/8/2p5/3b4/8/4N3/8/4K3 w - -", "e3d5", 1},
    {"bishop takes a defended knight", "4k3/8/2p5/3n4/8/8/6B1/4K3 w - -", "g2d5", 1},
    {"queen takes a pawn-defended pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "d1d5", 0},
    {"rook takes a pawn-defended pawn", "4k3/8/2p5/3p4/8/8/8/3RK3 w - -", "d1d5", 0},
    {"bishop takes a pawn-defended pawn", "4k3/8/2p5/3p4/8/8/6B1/4K3 w - -", "g2d5", 0},
    {"knight takes a pawn-defended pawn", "4k3/8/2p5/3p4/8/4N3/8/4K3 w - -", "e3d5", 0},
    {"rook takes a pawn-defended knight", "4k3/8/2p5/3n4/8/8/8/3RK3 w - -", "d1d5", 0},
    {"rook takes a pawn-defended rook", "4k3/8/2p5/3r4/8/8/8/3RK3 w - -", "d1d5", 1},
    {"rook takes an undefended knight", "4k3/8/8/3n4/8/8/8/3RK3 w - -", "d1d5", 1},
    {"rook takes a knight defended by a bishop", "4k3/8/8/3n4/8/5b2/8/3RK3 w - -", "d1d5", 0},
    {"rook takes a knight defended by a rook, second rook behind", "3rk3/8/8/3n4/8/8/3R4/3RK3 w - -", "d2d5", 1},
    {"a defender blocked by its own piece does not count", "3rk3/3b4/8/3n4/8/8/8/3RK3 w - -", "d1d5", 1},
    {"queen takes a rook-defended knight, x-ray rook behind the defender", "3rk3/3r4/8/3n4/8/8/8/3QK3 w - -",
     "d1d5", 0},
    {"king takes a defended rook", "4k3/8/8/8/8/4p3/3r4/4K3 w - -", "e1d2", 0},
    {"king takes an undefended rook", "4k3/8/8/8/8/8/3r4/4K3 w - -", "e1d2", 1},
    {"black rook takes a pawn-defended pawn", "3rk3/8/8/3P4/2P5/8/8/4K3 b - -", "d8d5", 0},
};

TEST(SeeNotLosing, CaseTable) {
    for (const ExchangeCase& c : EXCHANGE_CASES) {
        set_test_position(c.fen);
        // The move comes from the generator, which also lists moves that leave the king attacked.
        // That is how the king's capture of a defended rook can be tested here at all.
        MoveList list = generate_for_position();
        const Move* move = find_generated(list, c.move);
        ASSERT_NE(move, nullptr) << c.what;
        EXPECT_EQ(see_not_losing(board, move), c.not_losing) << c.what;
    }
}

// These moves are taken straight from the move tables, not from the generator, so they need not
// fit the board at all. is_legal_move has to check the piece, the target, pins and castling rights
// by itself.
TEST(IsLegalMove, OutsideMoves) {
    set_test_position("7k/8/8/b7/8/8/3B4/4K3 w - -");
    const PositionSnapshot before = snapshot();
    EXPECT_EQ(is_legal_move(move_lookup[D2][E3][BISHOP]), 0);  // leaves the pin line
    EXPECT_EQ(is_legal_move(move_lookup[D2][C3][BISHOP]), 1);
    EXPECT_EQ(is_legal_move(move_lookup[E1][F1][KING]), 1);
    EXPECT_EQ(is_legal_move(move_lookup[B1][C3][KNIGHT]), 0);  // no knight there
    EXPECT_EQ(is_legal_move(move_lookup[D2][C3][BISHOP] + ROOK), 0);  // nothing to take on c3
    // One comparison after several queries shows that none of them left a change on the board.
    EXPECT_EQ(snapshot(), before);

    // Castling is never an evasion.
    set_test_position("4k3/8/8/8/8/8/8/r3K2R w K -");
    // Makes sure the rook on a1 really gives check; without it the refusal of castling below would
    // prove nothing.
    ASSERT_EQ(board.checkers_count, 1);
    EXPECT_EQ(is_legal_move(&move_database[0]), 0);
    EXPECT_EQ(is_legal_move(move_lookup[E1][E2][KING]), 1);
    set_test_position("4k3/8/8/8/8/8/8/4K2R w K -");
    EXPECT_EQ(is_legal_move(&move_database[0]), 1);
    // Entry 1 is White's long side, and the text grants only K.
    EXPECT_EQ(is_legal_move(&move_database[1]), 0);  // no right
}

}  // namespace
