/*
 * Runs fixed scripts through the same handlers that serve UCI commands, to measure speed or
 * exercise the engine. Each script first stops a running search, then sets up the engine and feeds
 * it command texts. Searches run one after another: search_and_wait returns only when the engine
 * is waiting again, so the next position never meets a running search and the counters can be
 * read.
 */
#include "uci/bench_commands.h"

#include "board/initialise.h"
#include "platform/os_layer.h"
#include "search/hash_table.h"
#include "search/search_stack.h"
#include "uci/command_loop.h"
#include "uci/control.h"
#include "uci/go_command.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/perft_commands.h"
#include "uci/position_command.h"
#if TORVANE_WITH_BOOK
#include "uci/book.h"
#endif

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void stop_running_search() {
    if (engine_control.engine_state.load() != ENGINE_WAITING) handle_stop();
}

// handle_go returns once the search has started; the scripts wait for its end.
void search_and_wait(const char* position, const char* go) {
    handle_position(position);
    handle_go(go);
    wait_for_engine_state(ENGINE_WAITING);
}

constexpr const char* TEST_CHESS960_GAME =
    "position fen rbbqnknr/pppppppp/8/8/8/8/PPPPPPPP/RBBQNKNR w HAha - moves c2c4 c7c5 g1f3 e7e5 b1e4 e8d6 "
    "d2d3 d6e4 d3e4 g8e7 c1e3 b7b6 d1d3 c8b7 a1d1 b7c6 g2g4 f7f6 h1g1 h7h5 e3d2 h5g4 g1g4 d8c8 g4g2 c8a6 "
    "a2a3 b6b5 c4b5 c6b5 d3e3 d7d6 d1c1 b8c7 h2h4 a6b7 b2b4 c7b6 a3a4 b5a4 b4c5 b6c5 e3d3 a4b5 d3c2 a7a5 "
    "d2c3 a8c8 c2b2 b5c6";
constexpr const char* TEST_CHESS960_START = "position fen qrknrnbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNRNBB w EBeb -";
constexpr const char* TEST_ORTHODOX =
    "position fen r2q1rk1/2pb1p1p/pp1bpPp1/4n1P1/1n2P3/2N1BN1Q/P1P4P/2KR1B1R b - - moves";

#if TORVANE_WITH_BOOK
constexpr int BOOK_SPEED_PROBES = 1000;
#endif

}  // namespace

// Does nothing in builds without the bench command. The hash size and the book switch are left as
// set here when it ends.
void run_bench_command() {
#if TORVANE_WITH_BENCH_COMMAND
    stop_running_search();
    handle_uci();
    handle_isready();
    resize_hash_table(512);
    // With the book on, a position could be answered without a search, and its nodes would be
    // missing from the total.
    engine_control.own_book.store(0);
    new_game_clear();
    bench_total_nodes = 0;
    uint32_t t0 = clock_ms();
    for (const ScriptedSearch& search : BENCH_SEARCHES) {
        search_and_wait(search.position, search.go);
        // Each search resets both counters, so they must be added up before the next one starts.
        bench_total_nodes += search_nodes + quiescence_nodes;
    }
    uint32_t t1 = clock_ms();
    int32_t elapsed = static_cast<int32_t>(t1 - t0);
    // Guards the division below against a run of zero milliseconds.
    if (elapsed > 0) {
        // A plain line of the benchmark, not a protocol line: neither sent nor logged.
        std::printf("Total Nodes: %" PRIu64 " in %d milliseconds = nps %" PRIu64 "\n", bench_total_nodes,
                    static_cast<int>(elapsed), bench_total_nodes * 1000 / static_cast<uint64_t>(elapsed));
        std::fflush(stdout);
    }
#endif
}

void run_test_command() {
    stop_running_search();
    // The command may come before the engine has been set up; the work is not repeated if it has.
    if (!engine_control.engine_initialised.load()) initialise_engine();
    handle_uci();
    handle_isready();
    resize_hash_table(512);
#if TORVANE_WITH_BOOK
    engine_control.own_book.store(1);
#endif
    new_game_clear();
    search_and_wait(TEST_CHESS960_GAME, "go depth 6");

    new_game_clear();
    // Set before the position text is handled, so that the castling letters EBeb are read with the
    // option already on.
    handle_setoption("setoption name UCI_Chess960 value true");
    search_and_wait(TEST_CHESS960_START, "go depth 6");

    new_game_clear();
    search_and_wait(TEST_ORTHODOX, "go depth 12");
}

void run_book_speed_test() {
    // The probes read the board, which a running search owns.
    stop_running_search();
    handle_uci();
    handle_isready();
    handle_position("position startpos moves e2e4 c7c5 g1f3");
    uint32_t t0 = clock_ms();
#if TORVANE_WITH_BOOK
    // The moves found are thrown away, as only the time counts. Without the book the loop is left
    // out and the time covers next to nothing.
    for (int i = 0; i < BOOK_SPEED_PROBES; ++i) probe_book();
#endif
    uint32_t elapsed = clock_ms() - t0;
    send_info_string("Time = " + std::to_string(static_cast<int32_t>(elapsed)));
}
