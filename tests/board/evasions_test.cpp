// Check evasions: exactly the legal moves, in generation order.
#include "position_test_support.h"

#include <gtest/gtest.h>

namespace {

// One position in check with its full list of legal replies; `what` labels the case in failure
// messages.
struct EvasionCase {
    const char* what;
    const char* fen;
    const char* moves;  // in generation order
};

// Order matters, because the texts are compared as one string. King moves come first, by rising
// target square counted from a1, then the other pieces' moves; promotions run knight, bishop,
// rook, queen. In the blocking case the bishop on a5 checks through b4, c3 and d2, so b2b4, c2c3
// and d1d2 each close the line. An empty string means mate.
const EvasionCase EVASION_CASES[] = {
    {"double check: king moves only", "4r2k/8/8/8/8/3n4/8/4K3 w - -", "e1d1 e1f1 e1d2"},
    {"double check without a safe square is mate", "7k/8/8/8/8/8/5nPP/r6K w - -", ""},
    {"no step back along the checking rank", "4k3/8/8/8/8/8/8/r3K3 w - -", "e1d2 e1e2 e1f2"},
    {"undefended checker is taken", "4k3/8/8/8/8/8/3q4/4K3 w - -", "e1f1 e1d2"},
    {"defended checker is not", "4k3/8/8/8/8/4p3/3q4/4K3 w - -", "e1f1"},
    {"pinned rook neither blocks nor takes", "4k3/8/8/8/1b6/8/3R4/r3K3 w - -", "e1e2 e1f2"},
    {"blocks by a push, a double push and a rook", "4k3/8/8/b7/8/8/1PP5/3RK3 w - -",
     "e1f1 e1e2 e1f2 c2c3 b2b4 d1d2"},
    {"pawn check answered by en passant", "4k3/8/8/3pP3/4K3/8/8/8 w - d6", "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 e5d6"},
    {"en passant that opens the file to the king", "4r1k1/8/8/3pP3/4K3/8/8/8 w - d6",
     "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5"},
    {"en passant takes only the checking pawn", "7k/8/8/2pPp3/5K2/8/8/8 w - c6",
     "f4e3 f4f3 f4g3 f4e4 f4g4 f4e5 f4f5 f4g5"},
    {"black: en passant takes only the checking pawn", "8/8/8/5k2/2PpP3/8/8/7K b - c3",
     "f5e4 f5f4 f5g4 f5e5 f5g5 f5e6 f5f6 f5g6"},
    {"capture promotions of a checker", "7r/6P1/8/8/8/8/8/k6K w - -", "h1g1 h1g2 g7h8n g7h8b g7h8r g7h8q"},
    {"knight check: no blocks", "4k3/8/8/8/8/3n4/8/R3K3 w - -", "e1d1 e1f1 e1d2 e1e2"},
    {"black takes and blocks by promoting", "4K3/8/8/8/8/8/1pp5/R6k b - -",
     "h1g2 h1h2 b2a1n b2a1b b2a1r b2a1q b2b1n b2b1b b2b1r b2b1q c2c1n c2c1b c2c1r c2c1q"},
};

TEST(GenerateEvasions, CaseTable) {
    for (const EvasionCase& c : EVASION_CASES) {
        set_test_position(c.fen);
        // generate_evasions is meant for a side in check, so a FEN without check ends the test
        // here.
        ASSERT_GT(board.checkers_count, 0) << c.what;
        PositionSnapshot before = snapshot();
        MoveList list{};
        generate_evasions(board, list);
        EXPECT_EQ(joined(move_texts(list)), c.moves) << c.what;
        // A freshly generated list has all its moves still to be handed out.
        EXPECT_EQ(list.remaining, list.count) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what << ": board changed";
        // The quick mate query must agree with the full list, so it is tried on the same position.
        EXPECT_EQ(has_no_evasions(board), list.count == 0) << c.what;
    }
}

}  // namespace
