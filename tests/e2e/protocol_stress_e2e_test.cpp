// The search hand-over under stress: searches stopped, pondered, replaced and
// quit at random moments. Every "go" gives exactly one "bestmove", nothing hangs.
#include "search_e2e_support.h"

#include <random>
#include <thread>

namespace {

using namespace search_e2e;

const char* const POSITIONS[] = {
    "position startpos",
    "position startpos moves e2e4 c7c5 g1f3 d7d6",
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "position fen 8/5p2/pk2p3/4P2p/2b1pP1P/P3P2B/8/7K w - -",
};

// Reads until "readyok" after an "isready" and counts the bestmoves on the way.
int bestmoves_until_ready(EngineProcess& engine) {
    engine.send("isready");
    auto lines = engine.read_until("readyok", scaled(30s));
    EXPECT_TRUE(lines) << "engine hangs";
    if (!lines) return -1;
    return static_cast<int>(lines_starting(*lines, "bestmove").size());
}

int bestmoves_in(const std::vector<std::string>& lines) { return static_cast<int>(lines_starting(lines, "bestmove").size()); }

TEST(ProtocolStress, RoundsOfStopPonderhitAndReplacedSearches) {
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> gap_ms(0, 25);
    auto pause = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(random)) * engine_slowness()); };

    EngineProcess engine;
    start_uci(engine);
    const int rounds = 150;
    for (int round = 0; round < rounds; ++round) {
        engine.send(POSITIONS[round % 4]);
        switch (round % 3) {
            case 0: {  // go infinite / stop: stop returns after the bestmove
                engine.send("go infinite");
                pause();
                engine.send("stop");
                EXPECT_EQ(bestmoves_until_ready(engine), 1) << "round " << round;
                break;
            }
            case 1: {  // go ponder / ponderhit: the search then ends on its small budget
                engine.send("go ponder wtime 300 btime 300 winc 0 binc 0");
                pause();
                engine.send("ponderhit");
                auto lines = engine.read_until("bestmove", scaled(20s));
                ASSERT_TRUE(lines) << "round " << round;
                EXPECT_EQ(bestmoves_until_ready(engine), 0) << "round " << round;
                break;
            }
            default: {  // go / go: the second go stops the first, then runs itself
                engine.send("go infinite");
                pause();
                engine.send(round % 2 ? "go movetime 10" : "go depth 2");
                auto first = engine.read_until("bestmove", scaled(20s));
                ASSERT_TRUE(first) << "round " << round;
                auto second = engine.read_until("bestmove", scaled(20s));
                ASSERT_TRUE(second) << "round " << round;
                EXPECT_EQ(bestmoves_until_ready(engine), 0) << "round " << round;
                break;
            }
        }
    }
    // A "position" during an infinite search stops it first.
    engine.send("go infinite");
    pause();
    engine.send("position startpos moves e2e4");
    EXPECT_EQ(bestmoves_until_ready(engine), 1);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

// A "stop" that lands as a short search ends must not end the next search at
// once: the hand-over clears the flag.
TEST(ProtocolStress, LateStopDoesNotCutTheNextSearch) {
    EngineProcess engine;
    start_uci(engine);
    for (int round = 0; round < 30; ++round) {
        engine.send("position startpos");
        engine.send("go depth 1");
        engine.send("stop");
        engine.send("go depth 4");
        auto first = engine.read_until("bestmove", scaled(20s));
        ASSERT_TRUE(first) << "round " << round;
        auto second = engine.read_until("bestmove", scaled(20s));
        ASSERT_TRUE(second) << "round " << round;
        std::vector<std::string> scores = lines_starting(*second, "info score");
        ASSERT_FALSE(scores.empty()) << "round " << round;
        EXPECT_EQ(value_after(scores.back(), "depth"), "4") << "round " << round;
        EXPECT_EQ(bestmoves_until_ready(engine), 0) << "round " << round;
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(scaled(10s)), 0);
}

// "quit" and the end of the input (a GUI that closes the pipe or dies) both end
// a search that would never end by itself: its one bestmove comes, then the exit.
TEST(ProtocolStress, QuitOrEndOfInputDuringASearchPrintsItsBestmoveAndExits) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> gap_ms(0, 30);
    for (int round = 0; round < 50; ++round) {
        const bool end_of_input = (round / 2) % 2 != 0;
        const std::string name = std::string("round ") + std::to_string(round) +
                                 (round % 2 ? ", go infinite" : ", go ponder") +
                                 (end_of_input ? ", end of input" : ", quit");
        EngineProcess engine;
        engine.send(POSITIONS[round % 4]);
        engine.send(round % 2 ? "go infinite" : "go ponder wtime 1000 btime 1000");
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(random)) * engine_slowness());
        if (end_of_input) {
            engine.close_input();
        } else {
            engine.send("quit");
        }
        auto lines = engine.read_until("bestmove", scaled(10s));
        ASSERT_TRUE(lines) << name;
        EXPECT_EQ(engine.wait_exit(scaled(10s)), 0) << name;
        EXPECT_EQ(bestmoves_in(engine.read_for(scaled(1s))), 0) << name << ": a second bestmove";
    }
}

}  // namespace
