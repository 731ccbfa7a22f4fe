// Complete games of the engine against itself through two real processes on a
// fast clock. The driver keeps the game and sends it back as "position
// startpos moves ..."; an engine that answers "illegal move" fails the test.
#include "search_e2e_support.h"

#include <array>
#include <memory>

namespace {

using namespace search_e2e;
using Clock = std::chrono::steady_clock;

constexpr int START_MS = 2000;
constexpr int INCREMENT_MS = 50;
constexpr int MAX_PLIES = 100;

std::string position_line(const std::vector<std::string>& moves) {
    std::string line = "position startpos moves";
    for (const std::string& move : moves) line += " " + move;
    return line;
}

// Sends the game and checks that the engine accepted every move.
void send_game(EngineProcess& engine, const std::vector<std::string>& moves) {
    engine.send(position_line(moves));
    engine.send("isready");
    auto lines = engine.read_until("readyok", scaled(20s));
    ASSERT_TRUE(lines);
    for (const std::string& line : *lines) EXPECT_FALSE(line.starts_with("info string")) << line;
}

void play_game(const std::vector<std::string>& opening, bool first_is_white) {
    std::array<std::unique_ptr<EngineProcess>, 2> engines{std::make_unique<EngineProcess>(),
                                                          std::make_unique<EngineProcess>()};
    for (auto& engine : engines) {
        start_uci(*engine);
        engine->send("ucinewgame");
    }
    std::vector<std::string> moves = opening;
    std::array<int, 2> clock_ms{START_MS * engine_slowness(), START_MS * engine_slowness()};
    for (int ply = static_cast<int>(moves.size()); ply < MAX_PLIES; ++ply) {
        const int side = ply % 2;  // 0 white
        EngineProcess& engine = *engines[(side == 0) == first_is_white ? 0 : 1];
        send_game(engine, moves);
        if (::testing::Test::HasFailure()) return;
        char go[128];
        std::snprintf(go, sizeof go, "go wtime %d btime %d winc %d binc %d", clock_ms[0], clock_ms[1], INCREMENT_MS,
                      INCREMENT_MS);
        const auto asked = Clock::now();
        engine.send(go);
        auto lines = engine.read_until("bestmove", std::chrono::milliseconds(clock_ms[side]) + scaled(2s));
        ASSERT_TRUE(lines) << "no bestmove at ply " << ply;
        const int used = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count());
        EXPECT_LT(used, clock_ms[side]) << "lost on time at ply " << ply;
        clock_ms[side] += INCREMENT_MS - used;
        // The statistics line follows "bestmove"; read it before the next command.
        if (statistics_shown) {
            ASSERT_TRUE(engine.read_until("info string QNodes", scaled(20s)));
        }
        const std::string move = value_after(lines->back(), "bestmove");
        if (move == "0000") break;  // mate or stalemate
        ASSERT_EQ(move.size() >= 4 && move.size() <= 5, true) << lines->back();
        moves.push_back(move);
    }
    // Both engines read back the whole game.
    for (auto& engine : engines) {
        send_game(*engine, moves);
        engine->send("quit");
        EXPECT_EQ(engine->wait_exit(scaled(10s)), 0);
    }
}

TEST(SelfPlay, OpenGame) { play_game({"e2e4", "e7e5", "g1f3"}, true); }
TEST(SelfPlay, QueensPawn) { play_game({"d2d4", "d7d5", "c2c4", "e7e6"}, false); }
TEST(SelfPlay, Sicilian) { play_game({"e2e4", "c7c5"}, true); }

}  // namespace
