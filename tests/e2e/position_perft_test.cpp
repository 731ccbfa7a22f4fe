// "position" move words and the perft test commands, end to end.
#include "answer_support.h"
#include "support/engine_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One engine takes the lines in turn, so each one also has to replace the position left by the
// line before. Silence is the pass mark, as a rejected word would give an "info string illegal
// move" line.
TEST(PositionCommandE2E, GoodLinesPrintNothing) {
    EngineProcess engine;
    // The last two lines leave out the move counters. In the one with rights "HA", b1a1 is the
    // king moving onto its own rook, the Chess960 way to write castling; a7b8n is a capture that
    // promotes to a knight.
    const char* lines[] = {
        "position startpos",
        "position startpos moves",
        "position startpos moves e2e4 e7e5 g1f3",
        "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8",
        "position fen 1k5r/8/8/8/8/8/8/RK5R w HA - moves b1a1",
        "position fen 1r2k3/P7/8/8/8/8/8/4K3 w - - moves a7b8n",
    };
    for (const char* line : lines) EXPECT_EQ(answer_to(engine, line), std::vector<std::string>{}) << line;
}

TEST(PositionCommandE2E, FirstBadWordIsReportedAndTheRestIgnored) {
    EngineProcess engine;
    // Black is to move after e2e4, so moves of White's pieces are wrong by turn alone. Other words
    // fail by form: a rank off the board, a null move, a promotion letter on a plain pawn move,
    // bytes outside ASCII.
    const char* words[] = {"e3e4", "a1a2", "e1f1", "0000", "a9a1", "e2e5", "e2e4Q", "h2h4k", "e1g1", "\x01\xff\xfe"};
    for (const char* word : words) {
        const std::string line = std::string("position startpos moves e2e4 ") + word + " d7d5";
        std::vector<std::string> printed = answer_to(engine, line);
        ASSERT_EQ(printed.size(), 1u) << word;
        EXPECT_EQ(printed[0], std::string("info string illegal move ") + word);
    }
    // A move list too long for the game history is cut with one line.
    std::string line = "position startpos moves";
    // Each pass plays both knights out and home again, so all 300 x 4 = 1200 moves are legal and
    // the one line printed comes from the length.
    for (int i = 0; i < 300; ++i) line += " g1f3 g8f6 f3g1 f6g8";
    std::vector<std::string> printed = answer_to(engine, line);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(printed[0].starts_with("info string ")) << printed[0];
}

// The full suites take seconds optimised, far longer without optimisation or
// under the thread sanitizer.
bool suites_too_slow_here() {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// Lines up to and including the first that starts with one of the prefixes.
std::vector<std::string> read_until_any(EngineProcess& engine, const std::vector<std::string>& prefixes,
                                        std::chrono::milliseconds timeout) {
    std::vector<std::string> lines;
    // A single deadline covers the whole read, so an engine that keeps printing cannot stretch the
    // wait line by line.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto line = engine.read_line(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        if (!line) break;
        lines.push_back(*line);
        for (const std::string& prefix : prefixes)
            if (line->starts_with(prefix)) return lines;
    }
    // A time-out gives back what was read so far, perhaps nothing. Callers therefore check for an
    // empty list and then look at the last line.
    return lines;
}

TEST(PerftCommandsE2E, TestperftVerdictAndSpeedLine) {
    if (suites_too_slow_here()) GTEST_SKIP() << "perft suite skipped in this build";
    EngineProcess engine;
    engine.send("testperft");
    // The error prefix ends the read too, so a failed run is reported at its verdict and not after
    // the full time limit.
    std::vector<std::string> lines =
        read_until_any(engine, {"Everything seems Fine", "**ERROR**"}, 600s * engine_slowness());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Everything seems Fine - all PERFT scores are correct");
    int totals = 0;
    for (const std::string& line : lines) totals += line.starts_with("Total Nodes: ");
    EXPECT_EQ(totals, 38);
    // The first run of the start position: 20 root lines, g1h3 first.
    ASSERT_GT(lines.size(), 21u);
    // Indices 0 to 19 are the root moves, which puts the total of the first run at index 20.
    EXPECT_EQ(lines[0], "g1h3 = 4877234");
    EXPECT_TRUE(lines[20].starts_with("Total Nodes: 119060324")) << lines[20];
    // The speed line follows the verdict, where the read above stopped, so it needs a read of its
    // own.
    auto speed = engine.read_line(20s * engine_slowness());
    ASSERT_TRUE(speed);
    EXPECT_TRUE(speed->starts_with("Total Nodes: 2394859416 in ")) << *speed;
    EXPECT_NE(speed->find(" milliseconds = nps "), std::string::npos) << *speed;
}

TEST(PerftCommandsE2E, Testperft960Verdict) {
    if (suites_too_slow_here()) GTEST_SKIP() << "perft suite skipped in this build";
    EngineProcess engine;
    engine.send("testperft960");
    std::vector<std::string> lines =
        read_until_any(engine, {"Everything seems Fine", "**ERROR**"}, 600s * engine_slowness());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Everything seems Fine - all PERFT 960 scores are correct");
    // With a single line, size() - 2 would wrap round to a huge index.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("Total Nodes: 3206947488")) << lines[lines.size() - 2];
    // Castling is printed as the king taking its rook.
    bool castles = false;
    for (const std::string& line : lines) castles = castles || line.starts_with("d1b1 = ") || line.starts_with("d1h1 = ");
    EXPECT_TRUE(castles);
}

}  // namespace
