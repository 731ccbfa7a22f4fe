// The search's protocol output end to end: "info" lines, "bestmove", the
// statistics line, mate scores, positions without a legal move, determinism.
#include "search_e2e_support.h"

#include <regex>

namespace {

using namespace search_e2e;

const std::string START = "position startpos";
const std::string MIDDLEGAME = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

// A score line without the fields that move on when it is repeated.
std::string without_time_and_nodes(const std::string& line) {
    // The space before the field name is part of the match, so the rest stays single-spaced and
    // the plain depth field survives: "cp 20 time 5 depth 2 seldepth 4 nodes 90 pv e2e4" becomes
    // "cp 20 depth 2 pv e2e4".
    static const std::regex varying(" (time|seldepth|nodes) [0-9]+");
    return std::regex_replace(line, varying, "");
}

TEST(SearchOutput, DepthOnePrintsNoScoreAndTheClosingLinesInOrder) {
    EngineProcess engine;
    start_uci(engine);
    std::vector<std::string> lines = search(engine, START, "go depth 1");
    // n counts the lines as if the statistics line were there, so bestmove sits at n - 2 in both
    // modes. With three lines and no statistics, n is 4 and indices 0, 1 and 2 are hashfull, nodes
    // and bestmove; index n - 1 then lies past the end and is read only when statistics are shown.
    const size_t n = lines.size() + (statistics_shown ? 0 : 1);
    // Has to be an ASSERT: n is unsigned and is 0 or 1 after a failed search, so n - 4 would wrap
    // around to a huge index.
    ASSERT_GE(n, 4u);
    EXPECT_TRUE(lines_starting(lines, "info score").empty());
    EXPECT_TRUE(std::regex_match(lines[n - 4], std::regex("info hashfull [0-9]+"))) << lines[n - 4];
    EXPECT_TRUE(std::regex_match(lines[n - 3], std::regex("info nodes [0-9]+ nps [0-9]+"))) << lines[n - 3];
    EXPECT_TRUE(std::regex_match(lines[n - 2], std::regex("bestmove [a-h][1-8][a-h][1-8]( ponder [a-h][1-8][a-h][1-8])?")))
        << lines[n - 2];
    if (statistics_shown) {
        EXPECT_TRUE(std::regex_match(lines[n - 1], std::regex("info string QNodes = [0-9]+\\.[0-9]%, Hash Hits = "
                                                          "[0-9]+\\.[0-9]%, Move Order = [0-9]+\\.[0-9]%")))
            << lines[n - 1];
    }
    for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("info currmove")) << line;
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

TEST(SearchOutput, DepthTwoReportsNewBestMovesAndRepeatsTheLast) {
    EngineProcess engine;
    start_uci(engine);
    std::vector<std::string> lines = search(engine, START, "go depth 2");
    std::vector<std::string> scores = lines_starting(lines, "info score");
    ASSERT_GE(scores.size(), 2u);
    static const std::regex layout("info score cp -?[0-9]+ time [0-9]+ depth 2 seldepth [0-9]+ nodes [0-9]+ pv "
                                   "[a-h][1-8][a-h][1-8]( [a-h][1-8][a-h][1-8][qrbn]?)*");
    // The whole line has to match, so a lowerbound mark or a depth other than 2 in a score line
    // also fails here.
    for (const std::string& line : scores) EXPECT_TRUE(std::regex_match(line, layout)) << line;
    // The repeat comes right before the closing lines and matches the last report.
    const size_t n = lines.size() + (statistics_shown ? 0 : 1);
    ASSERT_GE(n, 5u);
    EXPECT_EQ(lines[n - 5], scores.back());
    EXPECT_EQ(without_time_and_nodes(scores[scores.size() - 1]), without_time_and_nodes(scores[scores.size() - 2]));
    // The best move is the first move of that line.
    EXPECT_EQ(value_after(lines[n - 2], "bestmove"), word_of(pv_of(scores.back()), 0));
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

TEST(SearchOutput, LowerboundsFromDepthFourAndCurrmoveAfter300Ms) {
    EngineProcess engine;
    start_uci(engine);
    // The lines are read one by one instead of through search(), because the arrival of the first
    // currmove line has to be timed while the search still runs.
    engine.send(MIDDLEGAME);
    // Taken before go is written, so delays in sending and reading can only lengthen the measured
    // span; the 300 ms minimum below cannot fail on their account.
    const auto sent = std::chrono::steady_clock::now();
    engine.send("go movetime 1500");
    std::vector<std::string> lines;
    std::optional<std::chrono::milliseconds> first_currmove;
    for (;;) {
        // The timeout applies to one line at a time, and the ASSERT leaves the test when it
        // expires, so a silent engine cannot hang the loop.
        auto line = engine.read_line(scaled(20s));
        ASSERT_TRUE(line);
        lines.push_back(*line);
        if (line->starts_with("info currmove") && !first_currmove) {
            first_currmove = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        }
        if (line->starts_with("bestmove")) break;
    }
    ASSERT_TRUE(first_currmove) << "a 1.5 s search reports its root moves";
    EXPECT_GE(first_currmove->count(), 300);
    static const std::regex currmove("info currmove [a-h][1-8][a-h][1-8][qrbn]? currmovenumber [0-9]+ depth [0-9]+ "
                                     "seldepth [0-9]+");
    int last_number = 0;
    std::string last_depth;
    for (const std::string& line : lines_starting(lines, "info currmove")) {
        EXPECT_TRUE(std::regex_match(line, currmove)) << line;
        const int number = std::stoi(value_after(line, "currmovenumber"));
        const std::string depth = value_after(line, "depth");
        // Move numbers rise strictly within one depth and may start again at the next: 1, 2, 3 at
        // depth 7 followed by 1 at depth 8 passes, while a repeated 2 at the same depth fails. The
        // first line skips the check, as last_depth is still empty.
        if (depth == last_depth) {
            EXPECT_GT(number, last_number) << line;
        }
        last_number = number;
        last_depth = depth;
    }
    static const std::regex lowerbound("info score (cp|mate) -?[0-9]+ lowerbound time [0-9]+ depth [0-9]+ seldepth "
                                       "[0-9]+ nodes [0-9]+ pv [a-h][1-8][a-h][1-8][qrbn]?");
    for (const std::string& line : lines) {
        if (line.find("lowerbound") == std::string::npos) continue;
        EXPECT_TRUE(std::regex_match(line, lowerbound)) << line;
        EXPECT_GE(std::stoi(value_after(line, "depth")), 4) << line;
    }
    // The periodic report: table fill and node count, once a second.
    EXPECT_FALSE(lines_starting(lines, "info hashfull").empty());
    EXPECT_FALSE(lines_starting(lines, "info nodes").empty());
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

TEST(SearchOutput, MatedSideSeesANegativeMateScore) {
    EngineProcess engine;
    start_uci(engine);
    // Black's only move is Kg8, then Rb8 mates.
    std::vector<std::string> lines = search(engine, "position fen 7k/8/6K1/8/8/8/8/1R6 b - -", "go depth 10");
    std::vector<std::string> scores = lines_starting(lines, "info score");
    ASSERT_FALSE(scores.empty());
    // Words count from 0, so in "info score mate -1" word 3 is the number. The minus means the
    // side to move is mated, and the distance is in moves: Kg8 and Rb8 are two plies but one move.
    EXPECT_EQ(value_after(scores.back(), "score") + " " + word_of(scores.back(), 3), "mate -1") << scores.back();
    EXPECT_EQ(value_after(scores.back(), "depth"), "2") << "mated within the searched depth ends the search";
    EXPECT_EQ(value_after(last_line(lines_starting(lines, "bestmove")), "bestmove"), "h8g8");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

TEST(SearchOutput, NoLegalMoveGivesNullBestmoveAndZeroStatistics) {
    EngineProcess engine;
    start_uci(engine);
    const char* positions[] = {
        "position fen R5k1/5ppp/8/8/8/8/8/6K1 b - -",  // checkmate
        "position fen 7k/5Q2/6K1/8/8/8/8/8 b - -",      // stalemate
    };
    for (const char* position : positions) {
        std::vector<std::string> lines = search(engine, position, "go depth 5");
        ASSERT_GE(lines.size(), 2u);
        if (statistics_shown) {
            EXPECT_EQ(lines[lines.size() - 2], "bestmove 0000") << position;
            // The text is compared exactly, so the percentages of an empty search have to print as
            // 0.0%, not as nan or a missing line.
            EXPECT_EQ(lines.back(), "info string QNodes = 0.0%, Hash Hits = 0.0%, Move Order = 0.0%") << position;
        } else {
            EXPECT_EQ(lines.back(), "bestmove 0000") << position;
        }
        EXPECT_TRUE(lines_starting(lines, "info score").empty()) << position;
    }
    // The engine goes on normally afterwards.
    std::vector<std::string> lines = search(engine, START, "go depth 3");
    EXPECT_NE(last_line(lines_starting(lines, "bestmove")), "bestmove 0000");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

// Node count and move of a fixed-depth search in a fresh engine.
std::pair<std::string, std::string> fixed_depth_result(EngineProcess& engine, const std::string& position, int depth) {
    // The same process searches several positions in turn, so ucinewgame comes first to start it
    // without what the previous search left.
    engine.send("ucinewgame");
    std::vector<std::string> lines = search(engine, position, "go depth " + std::to_string(depth));
    std::vector<std::string> nodes = lines_starting(lines, "info nodes");
    std::vector<std::string> best = lines_starting(lines, "bestmove");
    // An empty pair marks a search with no result; the caller tests for it, since two empty pairs
    // would compare equal.
    if (nodes.empty() || best.empty()) return {};
    // Lines starting with "info nodes" can also appear during the search, so the last one is taken
    // for the final count. The whole bestmove line is returned, which brings any ponder move into
    // the comparison.
    return {value_after(nodes.back(), "nodes"), best.back()};
}

TEST(SearchDeterminism, SameDepthAfterNewGameGivesSameNodesAndMove) {
    const int depth = 7;
    EngineProcess first;
    start_uci(first);
    EngineProcess second;
    start_uci(second);
    for (const std::string& position : {START, MIDDLEGAME}) {
        auto a = fixed_depth_result(first, position, depth);
        auto b = fixed_depth_result(second, position, depth);
        EXPECT_FALSE(a.first.empty());
        EXPECT_EQ(a, b) << position;
    }
    first.send("quit");
    second.send("quit");
    EXPECT_EQ(first.wait_exit(scaled(10s)), 0);
    EXPECT_EQ(second.wait_exit(scaled(10s)), 0);
}

// Milliseconds from `since` to now.
long long ms_since(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// An increment far larger than the clock must not lure the search past the time
// left: the GUI adds the increment only after the move. The fault would think for
// about the increment (30 s); the mended engine plans at most 200 ms. The bound
// only tells the two apart, with room for an emulator on a busy machine.
TEST(ClockSearch, EndsBeforeTheTimeLeftWhateverTheIncrement) {
    constexpr long long BOUND_MS = 5000;
    EngineProcess engine;
    start_uci(engine);
    engine.send(MIDDLEGAME);
    engine.send("isready");
    ASSERT_TRUE(engine.read_until("readyok", scaled(20s)));
    const auto sent = std::chrono::steady_clock::now();
    engine.send("go wtime 300 btime 300 winc 30000 binc 30000");
    auto lines = engine.read_until("bestmove", scaled(60s));
    const long long used = ms_since(sent);
    ASSERT_TRUE(lines);
    EXPECT_LT(used, BOUND_MS) << "the search ran past the clock";
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

// A time limit on the line holds beside a depth, node or mate limit that the
// search would not reach for a very long time. A movetime is used, not cut short
// (its lower bound leaves room for a coarse millisecond clock); the clock's
// search ends well inside the clock. A depth limit alone still reaches its depth.
// The upper bounds only tell an answer from none.
TEST(ClockSearch, TimeLimitHoldsBesideADepthNodeOrMateLimit) {
    struct Case {
        const char* go;
        long long at_least_ms;
        long long below_ms;
        const char* depth;  // of the last score line, when it must be reached
    };
    const Case cases[] = {
        {"go movetime 200 depth 30", 150, 5000, nullptr},
        {"go wtime 5000 btime 5000 depth 30", 0, 5000, nullptr},
        {"go movetime 200 nodes 500000000", 150, 5000, nullptr},
        {"go wtime 5000 btime 5000 mate 12", 0, 5000, nullptr},
        {"go depth 6", 0, 0, "6"},
    };
    EngineProcess engine;
    start_uci(engine);
    for (const Case& c : cases) {
        engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
        engine.send("isready");
        ASSERT_TRUE(engine.read_until("readyok", scaled(20s)));
        const auto sent = std::chrono::steady_clock::now();
        engine.send(c.go);
        auto lines = engine.read_until("bestmove", scaled(60s));
        const long long used = ms_since(sent);
        ASSERT_TRUE(lines) << c.go;
        EXPECT_GE(used, c.at_least_ms) << c.go;
        if (c.below_ms) {
            EXPECT_LT(used, c.below_ms) << c.go;
        }
        if (c.depth) {
            EXPECT_EQ(value_after(last_line(lines_starting(*lines, "info score")), "depth"), c.depth) << c.go;
            EXPECT_TRUE(lines_starting(*lines, "info string Abort").empty()) << c.go;
        }
        if (statistics_shown) {
            ASSERT_TRUE(engine.read_until("info string QNodes", scaled(10s)));
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

// Pondering never ends on time; after "ponderhit" the line's clock holds beside
// its depth. "infinite" ends only on "stop", whatever else the line gives.
TEST(ClockSearch, PonderAndInfiniteKeepTheirRulesBesideATimeLimit) {
    EngineProcess engine;
    start_uci(engine);
    engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
    struct Case {
        const char* go;
        const char* release;
    };
    const Case cases[] = {
        {"go ponder wtime 300 btime 300 depth 30", "ponderhit"},
        {"go infinite movetime 200 depth 30", "stop"},
    };
    for (const Case& c : cases) {
        engine.send(c.go);
        const std::vector<std::string> early = engine.read_for(1000ms);
        EXPECT_TRUE(lines_starting(early, "bestmove").empty()) << c.go << " ended before its release";
        engine.send(c.release);
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(engine.read_until("bestmove", scaled(60s))) << c.go;
        EXPECT_LT(ms_since(sent), 5000) << c.go;
        if (statistics_shown) {
            ASSERT_TRUE(engine.read_until("info string QNodes", scaled(10s)));
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

}  // namespace
