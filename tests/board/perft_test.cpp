// Perft counts, the divide driver's lines and the board flip.
#include "position_test_support.h"

#include "board/perft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

// One expected result: the number of leaf positions reached from fen after exactly depth plies.
struct PerftCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};

// Compares perft with fixed node counts, and checks after a run that the board is exactly as it
// was before. A make and unmake pair that leaves a field changed fails here even when the count is
// right.
TEST(Perft, KnownCounts) {
    // The last row can be counted by hand: the rooks on a1 and e8 both give check, so only the
    // king may move, and d2 and f2 are its two free squares.
    const PerftCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 1, 20},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 2, 400},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 4, 197281},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
        {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 4, 13931},  // en passant with a pinned capturer
        {"qr1kbb1r/1pp2ppp/3npn2/3pN3/1p3P2/4PN2/P1PP2PP/QR1KBB1R w HBhb -", 3, 60244},
        {"4r2k/8/8/8/8/8/8/r3K3 w - -", 1, 2},  // in check: the evasions are counted
    };
    // The flag is global and is put back at the end, since later tests in the process use it too.
    const bool instruction = perft_uses_bit_count_instruction;
    // Both copies of the last-ply count: the one for this processor and the portable one.
    for (bool use_instruction : {instruction, false}) {
        perft_uses_bit_count_instruction = use_instruction;
        for (const PerftCase& c : cases) {
            set_test_position(c.fen);
            const PositionSnapshot before = snapshot();
            EXPECT_EQ(perft(c.depth), c.nodes) << c.fen << " depth " << c.depth << (use_instruction ? "" : " portable");
            EXPECT_EQ(snapshot(), before) << c.fen;
        }
    }
    perft_uses_bit_count_instruction = instruction;
}

// A final newline adds no empty line, and empty output gives an empty vector, so the sizes checked
// below are counts of printed lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(PerftDivide, OneLinePerRootMoveInReverseOrder) {
    set_test_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    const PositionSnapshot before = snapshot();
    testing::internal::CaptureStdout();
    const uint64_t total = perft_divide_4();
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
    EXPECT_EQ(total, 197281u);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines.front(), "g1h3 = 8881");
    EXPECT_EQ(lines[19], "a2a3 = 8457");
    EXPECT_TRUE(lines.back().starts_with("Total Nodes: 197281")) << lines.back();
    EXPECT_EQ(snapshot(), before);
}

TEST(PerftDivide, MateAtTheRootAndAfterIt) {
    // Fool's mate: no legal move, so only the total line.
    set_test_position("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -");
    testing::internal::CaptureStdout();
    EXPECT_EQ(perft_divide_4(), 0u);
    std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Total Nodes: 0")) << lines[0];

    // A root move that mates prints its line with 0.
    set_test_position("7k/8/6K1/8/8/8/8/R7 w - -");
    testing::internal::CaptureStdout();
    perft_divide_4();
    lines = lines_of(testing::internal::GetCapturedStdout());
    // The mating move has no replies and so contributes no nodes, but its line must still be
    // printed.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "a1a8 = 0"), lines.end());
}

TEST(FlipBoard, MirrorsColoursRightsAndEnPassant) {
    set_test_position("4k3/8/8/8/3Pp3/8/8/R3K2R b KQ d3");
    // Without an en passant square the comparison below would say nothing about mirroring it, so
    // this is checked first.
    ASSERT_NE(board.en_passant, 0u);
    flip_board();
    const PositionSnapshot flipped = snapshot();
    set_test_position("r3k2r/8/8/3pP3/8/8/8/4K3 w kq d6");
    PositionSnapshot expected = snapshot();
    // The history count is copied over because it belongs to the way the position was reached, not
    // to the mirrored board.
    expected.history_count = flipped.history_count;
    expected.checker_square = flipped.checker_square;  // meaningless outside check
    EXPECT_EQ(flipped, expected);
    EXPECT_EQ(flipped.castling_rights, CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);
}

TEST(FlipBoard, TwiceGivesTheStartBack) {
    set_test_position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    const PositionSnapshot before = snapshot();
    flip_board();
    // Flipping must leave keys that match the new placement, so they are compared with a full
    // recomputation.
    EXPECT_EQ(keys_from_scratch(), current_keys());
    flip_board();
    PositionSnapshot twice = snapshot();
    twice.checker_square = before.checker_square;  // 0 after a flip outside check
    EXPECT_EQ(twice, before);

    set_test_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    const uint64_t start_key = board.key;
    flip_board();
    // The start position is its own mirror image, so the piece and castling terms cancel and only
    // the side to move remains.
    EXPECT_EQ(board.key, start_key ^ side_key);
    EXPECT_EQ(board.side_to_move, BLACK);
}

// The checking rook on a1 ends up on a8, and the checker data must follow it.
TEST(FlipBoard, KeepsCheckAndPerftCounts) {
    set_test_position("4k3/8/8/8/8/8/8/r3K3 w - -");
    flip_board();
    EXPECT_EQ(board.checkers_count, 1);
    EXPECT_EQ(board.checker_square, A8);

    set_test_position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    flip_board();
    // A mirrored position has the same move tree, so this is the count that KnownCounts expects
    // for the unflipped position.
    EXPECT_EQ(perft(3), 97862u);
}

}  // namespace
