// Check evasions: exactly the legal moves, in generation order.
#include "position_test_support.h"

#include <gtest/gtest.h>

namespace {

struct EvasionCase {
    const char* what;
    const char* fen;
    const char* moves;  // in generation order
};

// Each row lists king moves first, by rising target square from a1, then pawn moves, then other
// pieces; promotions run n, b, r, q. An empty list means mate. In the row where en passant opens
// the file, e5d6 would remove the checking d5 pawn but expose e4 to the rook on e8, so it is
// absent, while the row before it has no rook and lists it.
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
    {"en passant blocks a bishop's check", "5b1k/8/8/3pP3/8/K7/8/8 w - d6", "a3a2 a3b2 a3b3 a3a4 e5d6"},
    {"en passant blocks a rook's check along the sixth rank", "7k/8/K6r/3pP3/8/8/8/8 w - d6", "a6a5 a6b5 a6a7 a6b7 e5d6 e5e6"},
    {"black: en passant blocks a queen's diagonal check", "8/8/7Q/8/3pP3/8/8/2k4K b - e3", "c1b1 c1d1 c1b2 c1c2 d4e3"},
    {"black: both en-passant captures block", "4r3/8/4q1P1/8/1bpPp3/2Q1k3/8/3KB3 b - d3", "e3f4 c4d3 e4d3 b4c3"},
    {"a block by en passant that opens the rank to the king", "5b1k/8/8/2KpP2r/8/8/8/8 w - d6", "c5d4 c5b5 c5d5 c5b6 c5c6"},
    {"double check: no en passant, though it would block one checker", "5b1k/8/8/1n1pP3/8/K7/8/8 w - d6", "a3a2 a3b2 a3b3 a3a4"},
    {"capture promotions of a checker", "7r/6P1/8/8/8/8/8/k6K w - -", "h1g1 h1g2 g7h8n g7h8b g7h8r g7h8q"},
    {"knight check: no blocks", "4k3/8/8/8/8/3n4/8/R3K3 w - -", "e1d1 e1f1 e1d2 e1e2"},
    {"black takes and blocks by promoting", "4K3/8/8/8/8/8/1pp5/R6k b - -",
     "h1g2 h1h2 b2a1n b2a1b b2a1r b2a1q b2b1n b2b1b b2b1r b2b1q c2c1n c2c1b c2c1r c2c1q"},
};

TEST(GenerateEvasions, CaseTable) {
    for (const EvasionCase& c : EVASION_CASES) {
        set_test_position(c.fen);
        // A row whose position is not check would test nothing here. A failure ends the whole
        // test, so later rows do not run.
        ASSERT_GT(board.checkers_count, 0) << c.what;
        // Taken before generation, so any change the generator makes to the board and does not
        // undo shows up in the comparison below.
        PositionSnapshot before = snapshot();
        MoveList list{};
        generate_evasions(board, list);
        // Comparing the joined text catches a missing, extra, repeated or misplaced move in one
        // step.
        EXPECT_EQ(joined(move_texts(list)), c.moves) << c.what;
        // No move has been picked from the list yet, so all of them must still count as remaining.
        EXPECT_EQ(list.remaining, list.count) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what << ": board changed";
        // The separate mate test must agree with the full list; the mate row is the one that
        // expects true.
        EXPECT_EQ(has_no_evasions(board), list.count == 0) << c.what;
    }
}

}  // namespace
