// Forced mates: the engine plays a mating move and its iterations stop at
// the mate distance.
#include "search_e2e_support.h"

#include <algorithm>

namespace {

using namespace search_e2e;

// One position with its expected result. moves counts the moves of the side to move only, and
// mating_moves holds each first move that the test accepts, since some positions have several
// equally short mates.
struct MateCase {
    const char* fen;
    int moves;  // mate in this many moves
    std::vector<std::string> mating_moves;
};

TEST(MateSearch, FindsForcedMatesAndStopsAtTheirDistance) {
    const MateCase cases[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -", 1, {"h5f7"}},
        {"rnb1k1nr/pppp1ppp/8/2b1p3/4P2q/2N2N2/PPPP1PPP/R1BQKB1R b KQkq -", 1, {"h4f2"}},
        // Chess960: only castling long (king takes rook) brings the rook to d1.
        {"2rkr3/2p1p3/8/1B6/8/8/8/RK6 w A -", 1, {"b1a1"}},
        {"7k/8/5K2/8/8/8/8/1R6 w - -", 2, {"f6f7", "f6g6"}},
        {"1r6/8/8/8/5k2/8/8/7K b - -", 2, {"f4g3"}},
        {"7k/8/8/4K3/8/8/8/1R6 w - -", 3, {"e5f6"}},
        {"1r6/8/8/8/4k3/8/8/7K b - -", 3, {"e4f3"}},
        {"k7/8/8/8/3K4/8/8/6Q1 w - -", 4, {"g1g7", "d4c5", "g1b1"}},
        {"6q1/8/8/3k4/8/8/8/K7 b - -", 4, {"g8g2", "d5c4", "g8b8"}},
    };
    EngineProcess engine;
    start_uci(engine);
    for (const MateCase& c : cases) {
        // One engine plays all the cases, so each position is announced as belonging to a new
        // game.
        engine.send("ucinewgame");
        // Depth 30 lies far beyond the longest mate here, 7 plies for a mate in 4, so the depth
        // limit cannot be what ends the iterations at the expected depth.
        std::vector<std::string> lines = search(engine, std::string("position fen ") + c.fen, "go depth 30");
        std::vector<std::string> best = lines_starting(lines, "bestmove");
        ASSERT_FALSE(best.empty()) << c.fen;
        const std::string move = value_after(best.back(), "bestmove");
        EXPECT_NE(std::find(c.mating_moves.begin(), c.mating_moves.end(), move), c.mating_moves.end())
            << c.fen << " played " << move;
        std::vector<std::string> scores = lines_starting(lines, "info score");
        if (c.moves == 1) {
            // Found at depth 1, which reports no score line.
            EXPECT_TRUE(scores.empty()) << c.fen;
            // Leaving here matters: the checks below call back() on the score lines, which a mate
            // in 1 does not have.
            continue;
        }
        ASSERT_FALSE(scores.empty()) << c.fen;
        EXPECT_EQ(word_of(scores.back(), 2), "mate") << scores.back();
        // The number is positive for Black's mates too, so the score is seen from the side to
        // move.
        EXPECT_EQ(word_of(scores.back(), 3), std::to_string(c.moves)) << scores.back();
        // A mate in n takes n moves of the winner and n - 1 replies, which makes 2n - 1 plies. For
        // a mate in 3 the last score line must show depth 5 and a variation of 5 moves.
        EXPECT_EQ(value_after(scores.back(), "depth"), std::to_string(2 * c.moves - 1)) << scores.back();
        EXPECT_EQ(words_of(pv_of(scores.back())).size(), static_cast<size_t>(2 * c.moves - 1)) << scores.back();
    }
    // The Chess960 line also shows the castling in the principal variation.
    engine.send("ucinewgame");
    // The "A" in the castling field names the file of the rook. The line announcing Chess960 must
    // come exactly once for this position.
    std::vector<std::string> lines = search(engine, "position fen 2rkr3/2p1p3/8/1B6/8/8/8/RK6 w A -", "go depth 30");
    EXPECT_EQ(lines_starting(lines, "info string Playing Chess960 / FRC").size(), 1u);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

TEST(MateSearch, MateLimitEndsWhenTheMateIsWithinReach) {
    EngineProcess engine;
    start_uci(engine);
    // This is the mate in 3 of the table above, now without a depth, so the mate limit itself has
    // to bring the search to its "bestmove".
    std::vector<std::string> lines = search(engine, "position fen 7k/8/8/4K3/8/8/8/1R6 w - -", "go mate 3");
    std::vector<std::string> scores = lines_starting(lines, "info score");
    ASSERT_FALSE(scores.empty());
    EXPECT_EQ(word_of(scores.back(), 3), "3");
    EXPECT_EQ(value_after(last_line(lines_starting(lines, "bestmove")), "bestmove"), "e5f6");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

}  // namespace
