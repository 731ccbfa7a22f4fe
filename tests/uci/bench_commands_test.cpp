// The script of "bench", which the search benchmark runs as well: its lines
// written out, so that a slip in a FEN or a depth of the engine's table shows.
#include "uci/bench_commands.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

TEST(BenchScript, HasTheSixSearchesOfTheBenchmark) {
    const ScriptedSearch expected[] = {
        {"position fen 8/8/8/4k2K/1R3p2/8/6r1/8 w - -", "go depth 20"},
        {"position fen 1rq5/p3kp2/2Bp1p2/1P2p1r1/QP3n2/2P5/5PPP/R4RK1 b - -", "go depth 12"},
        {"position fen 1NQ5/k1p1p3/7p/pP2P1P1/2P5/2pq4/1n6/6K1 w - -", "go depth 12"},
        {"position fen 2kr3r/pp1q1ppp/5n2/1Nb5/2Pp1B2/7Q/P4PPP/1R3RK1 w - -", "go depth 16"},
        {"position fen 8/5p2/pk2p3/4P2p/2b1pP1P/P3P2B/8/7K w - -", "go depth 24"},
        {"position fen 5rk1/2p4p/2p4r/3P4/4p1b1/1Q2NqPp/PP3P1K/R4R2 b - -", "go depth 16"},
    };
    ASSERT_EQ(std::size(BENCH_SEARCHES), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(std::string(BENCH_SEARCHES[i].position), expected[i].position) << "row " << i + 1;
        EXPECT_EQ(std::string(BENCH_SEARCHES[i].go), expected[i].go) << "row " << i + 1;
    }
}

}  // namespace
