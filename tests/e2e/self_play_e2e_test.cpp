// Complete games of the engine against itself through two real processes on a
// fast clock. The driver keeps the game and sends it back as "position
// startpos moves ..."; an engine that answers "illegal move" fails the test.
#include "search_e2e_support.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

using namespace search_e2e;
using Clock = std::chrono::steady_clock;

constexpr int START_MS = 2000;
constexpr int INCREMENT_MS = 50;
constexpr int MAX_PLIES = 100;
// Plies of a game on a slowed engine (sanitizer or emulator builds).
constexpr int MAX_SLOW_PLIES = 40;
// The speed the fast clock is meant for; a slower engine gets a clock as much longer.
constexpr int64_t REFERENCE_NPS = 1000000;
constexpr int MAX_CLOCK_SCALE = 30;

// How much slower than the reference the engine runs: its time checks come
// every so many nodes, so a fixed clock would be unfair to a slowed build.
int clock_scale(EngineProcess& engine) {
    std::vector<std::string> lines = search(engine, "position startpos", "go depth 7", 120s);
    int64_t nps = 0;
    for (const std::string& line : lines)
        if (line.starts_with("info nodes ")) nps = std::stoll(value_after(line, "nps"));
    int scale = nps > 0 ? static_cast<int>((REFERENCE_NPS + nps - 1) / nps) : MAX_CLOCK_SCALE;
    scale = std::max(scale, engine_slowness());
    return std::min(scale, MAX_CLOCK_SCALE);
}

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
    }
    const int scale = clock_scale(*engines[0]);
    for (auto& engine : engines) engine->send("ucinewgame");
    const int increment = INCREMENT_MS * scale;
    const int max_plies = scale > 1 ? MAX_SLOW_PLIES : MAX_PLIES;
    std::vector<std::string> moves = opening;
    std::array<int, 2> clock_ms{START_MS * scale, START_MS * scale};
    for (int ply = static_cast<int>(moves.size()); ply < max_plies; ++ply) {
        const int side = ply % 2;  // 0 white
        EngineProcess& engine = *engines[(side == 0) == first_is_white ? 0 : 1];
        send_game(engine, moves);
        if (::testing::Test::HasFailure()) return;
        char go[128];
        std::snprintf(go, sizeof go, "go wtime %d btime %d winc %d binc %d", clock_ms[0], clock_ms[1], increment,
                      increment);
        const auto asked = Clock::now();
        engine.send(go);
        auto lines = engine.read_until("bestmove", std::chrono::milliseconds(clock_ms[side]) + scaled(2s));
        ASSERT_TRUE(lines) << "no bestmove at ply " << ply;
        const int used = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count());
        EXPECT_LT(used, clock_ms[side]) << "lost on time at ply " << ply;
        clock_ms[side] += increment - used;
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
