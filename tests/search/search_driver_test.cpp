// Stop rules of the iterative deepening: a single legal move on the game clock,
// the node limit, and a time limit beside a depth, node or mate limit.
#include "search_run_support.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using StopRules = WholeSearchTest;

// A time that never comes.
constexpr int32_t NEVER = std::numeric_limits<int32_t>::max();

std::string go_line(const char* limit, uint64_t value) {
    char line[64];
    std::snprintf(line, sizeof line, "go %s %" PRIu64, limit, value);
    return line;
}

TEST_F(StopRules, SingleLegalMoveEndsAfterTheFirstIterationOnTheClock) {
    // A clock on which only the single-move rule can end a search early: the
    // single-move time has passed at once, the target and abort times never come.
    const TimeBudget budget{NEVER, 0, NEVER};
    struct Case {
        const char* position;
        int depth;  // the last iteration
        const char* bestmove;
    };
    const Case cases[] = {
        // Ka8-b8 is the only move and Rh8 mates after it: a search that went on
        // would end at depth 2 with the mate.
        {"position fen k7/8/1K6/8/8/8/8/7R b - -", 1, "a8b8"},
        // Many moves: the search goes on until the mate in three ends it.
        {"position fen 7k/8/8/4K3/8/8/8/1R6 w - -", 5, "e5f6"},
    };
    for (const Case& c : cases) {
        start_as_new_engine();
        const SearchRun run = run_go(c.position, "go wtime 600000 btime 600000", budget);
        EXPECT_EQ(run.depth, c.depth) << c.position;
        EXPECT_EQ(run.bestmove, c.bestmove) << c.position;
    }
}

TEST_F(StopRules, NodeLimitEndsTheFirstIterationThatExceedsIt) {
    const char* position = "position startpos moves e2e4 e7e5 g1f3";
    // The node counts after iterations 1 to 6: a search with a node limit runs
    // the same iterations as one with a depth limit until it stops.
    uint64_t after[7] = {};
    for (int depth = 1; depth <= 6; ++depth) {
        start_as_new_engine();
        after[depth] = run_go(position, go_line("depth", depth).c_str()).nodes;
        ASSERT_GT(after[depth], after[depth - 1]) << depth;
    }
    struct Case {
        uint64_t limit;
        int depth;
    };
    const Case cases[] = {
        {1, 1},
        {after[4] - 1, 4},
        {after[4], 5},  // reached but not exceeded
        {after[5] + 1, 6},
    };
    for (const Case& c : cases) {
        start_as_new_engine();
        const SearchRun run = run_go(position, go_line("nodes", c.limit).c_str());
        EXPECT_EQ(run.depth, c.depth) << c.limit;
        EXPECT_EQ(run.nodes, after[c.depth]) << c.limit;
    }
}

TEST_F(StopRules, TimeLimitHoldsBesideDepthNodesAndMate) {
    // Budgets that decide the clock rules at once: the target time has passed at the
    // end of the first iteration, or it never comes. Neither aborts a search.
    const TimeBudget time_up{-1, -1, NEVER};
    const TimeBudget no_hurry{NEVER, NEVER, NEVER};
    const char* opening = "position startpos moves e2e4 e7e5";
    const char* mate_in_three = "position fen 7k/8/8/4K3/8/8/8/1R6 w - -";
    struct Case {
        const char* position;
        const char* go;
        TimeBudget budget;
        int depth;  // the last iteration
    };
    const Case cases[] = {
        {opening, "go wtime 600000 depth 5", time_up, 1},
        {opening, "go wtime 600000 depth 5", no_hurry, 5},
        {opening, "go wtime 600000 nodes 200000", time_up, 1},
        {opening, "go wtime 600000 nodes 1", no_hurry, 1},
        {mate_in_three, "go wtime 600000 mate 3", time_up, 1},
        {mate_in_three, "go wtime 600000 mate 3", no_hurry, 5},
        // Without a time limit for the side to move, the other limits decide alone.
        {opening, "go depth 5", time_up, 5},
        {opening, "go btime 600000 depth 5", time_up, 5},
        {opening, "go wtime 0 btime 0 depth 5", time_up, 5},
        {mate_in_three, "go mate 3", time_up, 5},
    };
    for (const Case& c : cases) {
        start_as_new_engine();
        const SearchRun run = run_go(c.position, c.go, c.budget);
        EXPECT_EQ(run.depth, c.depth) << c.position << " / " << c.go;
        EXPECT_EQ(run.output.find("Abort"), std::string::npos) << c.go;
    }
}

}  // namespace
