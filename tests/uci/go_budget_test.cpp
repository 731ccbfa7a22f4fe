// The limits of a "go" line and the time budget computed from them.
#include "uci/control.h"
#include "uci/go_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TimeBudget budget_for(const std::string& line, int side) {
    SearchLimits limits{};
    parse_go_limits(line, limits);
    return compute_time_budget(limits, side);
}

TEST(GoBudget, ExamplesTable) {
    struct Case {
        const char* line;
        int side;
        int32_t target, single_move, abort;
    };
    const Case cases[] = {
        {"go wtime 60000 btime 60000", 0, 1714, 342, 7714},
        {"go ponder wtime 60000 btime 60000", 0, 2000, 400, 8000},
        {"go wtime 60000 movestogo 10", 0, 5454, 1090, 8181},
        {"go wtime 1000 movestogo 1", 0, 500, 100, 500},
        {"go wtime 80", 0, 2, 0, 2},
        {"go wtime 60000 btime 3000 binc 1000", 1, 1057, 211, 1257},
        {"go movetime 500", 0, 5000, 5000, 500},
        {"go infinite", 0, 1, 1, 1},
        {"go mate 3", 0, 1, 1, 1},
        {"go nodes 100000", 1, 1, 1, 1},
        {"go", 0, 0, 0, 0},
        {"go depth 6", 0, 0, 0, 0},
        {"go WTIME 60000 BTIME 60000", 0, 1714, 342, 7714},
        // A time limit holds beside a depth, node or mate limit: its budget is the
        // one it has alone. Without time on the mover's clock those limits decide.
        {"go movetime 200 depth 30", 0, 2000, 2000, 200},
        {"go wtime 300 btime 300 depth 30", 0, 8, 1, 38},
        {"go movetime 200 nodes 500000000", 0, 2000, 2000, 200},
        {"go wtime 300 btime 300 mate 12", 1, 8, 1, 38},
        {"go btime 300 nodes 1000", 0, 1, 1, 1},
        {"go wtime 0 btime 0 mate 3", 0, 1, 1, 1},
        {"go infinite movetime 200", 0, 1, 1, 1},
        // A negative movestogo plays the rest of the game on the clock.
        {"go wtime 35000 movestogo -1", 0, 1000, 200, 4500},
        // No plan runs past the clock, whatever the increment: at most T - 100 or T / 4,
        // and at least 1 ms.
        {"go wtime 100 btime 60000 winc 1000 binc 1000", 0, 25, 25, 25},
        {"go wtime 1000 btime 1000 winc 1000 binc 1000", 0, 900, 200, 900},
        {"go wtime 60000 btime 1000 winc 1000 binc 1000", 1, 900, 200, 900},
        {"go wtime 99 winc 500", 0, 24, 24, 24},
        {"go wtime 101 winc 500", 0, 25, 25, 25},
        {"go wtime 101", 0, 2, 0, 2},
        {"go wtime 200 winc 500", 0, 100, 98, 100},
        {"go wtime 3 winc 1000", 0, 1, 1, 1},
        {"go wtime 150 winc 5000 movestogo 1", 0, 50, 15, 50},
        {"go wtime 300 winc 5000 movestogo 40", 0, 7, 1, 19},
        // Malformed values read as far as they go; a negative base becomes 0.
        {"go wtime -100", 0, 0, 0, 0},
        // Beyond the 32-bit range: saturated words, clamped 64-bit arithmetic.
        {"go wtime 99999999999 winc 99999999999", 0, INT32_MAX - 100, INT32_MAX / 5, INT32_MAX - 100},
        {"go wtime 2147483647 winc -2147483648", 0, 0, 0, 429496729},
        {"go movetime 2147483647", 0, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        const TimeBudget budget = budget_for(c.line, c.side);
        EXPECT_EQ(budget.target, c.target) << c.line;
        EXPECT_EQ(budget.single_move, c.single_move) << c.line;
        EXPECT_EQ(budget.abort, c.abort) << c.line;
    }
}

TEST(GoBudget, TimeLimitIsAMovetimeOrTheMoversClockWithTimeOnIt) {
    struct Case {
        const char* line;
        int side;
        bool timed;
    };
    const Case cases[] = {
        {"go movetime 200 depth 30", 1, true},  {"go wtime 300 depth 30", 0, true},
        {"go wtime 300 depth 30", 1, false},    {"go BTIME 300 nodes 5", 1, true},
        {"go wtime 0 btime 0 depth 5", 0, false}, {"go wtime -100 mate 2", 0, false},
        {"go movetime 0 depth 5", 0, false},    {"go winc 1000 depth 5", 0, false},
        {"go depth 5", 0, false},
    };
    for (const Case& c : cases) {
        SearchLimits limits{};
        parse_go_limits(c.line, limits);
        EXPECT_EQ(gives_time_limit(limits, c.side), c.timed) << c.line << ", side " << c.side;
    }
}

TEST(GoBudget, LimitsAndTheUpperCaseSpellingReadSecond) {
    SearchLimits limits{};
    parse_go_limits("go depth 6 nodes 5000 DEPTH 9 movestogo 7 winc 30 BINC 40 mate 2 movetime 9 ponder infinite",
                    limits);
    EXPECT_EQ(limits.depth, 9);
    EXPECT_EQ(limits.nodes, 5000u);
    EXPECT_EQ(limits.movestogo, 7);
    EXPECT_EQ(limits.inc[0], 30);
    EXPECT_EQ(limits.inc[1], 40);
    EXPECT_EQ(limits.mate, 2);
    EXPECT_EQ(limits.movetime, 9);
    EXPECT_EQ(limits.ponder.load(), 1);
    EXPECT_EQ(limits.infinite, 1);

    // Every field is cleared by the next line.
    parse_go_limits("go wtime 10", limits);
    EXPECT_EQ(limits.depth, 0);
    EXPECT_EQ(limits.nodes, 0u);
    EXPECT_EQ(limits.ponder.load(), 0);
    EXPECT_EQ(limits.infinite, 0);
    EXPECT_EQ(limits.time[0], 10);

    // "nodes" is the 32-bit value sign-extended.
    parse_go_limits("go nodes -1", limits);
    EXPECT_EQ(limits.nodes, UINT64_MAX);
}

}  // namespace
