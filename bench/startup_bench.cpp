// Times the engine's one-time start-up and, repeated, each table builder.
#include <chrono>
#include <cstdio>

#include "board/castling.h"
#include "board/fen.h"
#include "board/geometry.h"
#include "board/initialise.h"
#include "board/keys.h"
#include "board/move_database.h"

namespace {

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Prints the mean of 50 calls; step must be callable without arguments and repeatable on tables
// that are already filled.
template <typename Step>
void time_repeated(const char* name, Step step) {
    constexpr int RUNS = 50;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < RUNS; ++i) step();
    std::printf("%-24s %8.3f ms\n", name, milliseconds_since(start) / RUNS);
}

}  // namespace

int main() {
    // This start time serves both lines below, so "with start position" is a running total that
    // includes initialise_engine, not the cost of the FEN alone.
    auto start = std::chrono::steady_clock::now();
    initialise_engine();
    double initialise = milliseconds_since(start);
    set_position_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    std::printf("%-24s %8.3f ms (first run, cold pages)\n", "initialise_engine", initialise);
    std::printf("%-24s %8.3f ms\n", "with start position", milliseconds_since(start));

    // These come after initialise_engine, so each builder rewrites existing tables and the
    // first-run cost stays out of its mean.
    time_repeated("init_key_tables", init_key_tables);
    time_repeated("init_geometry_tables", init_geometry_tables);
    time_repeated("build_move_database", build_move_database);
    time_repeated("init_magic_tables", init_magic_tables);
    time_repeated("init_piece_reach", init_piece_reach);
    time_repeated("recompute_castling_masks", recompute_castling_masks);
    // The lambda supplies the FEN, since time_repeated passes no arguments.
    time_repeated("set_position_from_fen", [] {
        set_position_from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    });
    return 0;
}
