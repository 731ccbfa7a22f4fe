// Evaluation speed: evaluate_position per second over fixed middlegame and
// endgame positions, with the pawn table warm (every probe hits) and cold
// (every probe misses and recomputes the pawn entry).
//
//   eval_speed [--iterations N]
#include "board/fen.h"
#include "board/initialise.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "eval/pawns.h"
#include "uci/control.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The exact text "endgame" in `kind` puts a row in the second group of main's totals, and any
// other text puts it in the first.
struct SpeedPosition {
    const char* kind;
    const char* fen;
};

// Each kind needs at least one row, because main divides its totals by the number of rows.
constexpr SpeedPosition POSITIONS[] = {
    {"middlegame", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
    {"middlegame", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -"},
    {"middlegame", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"},
    {"middlegame", "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ -"},
    {"middlegame", "2kr3r/ppp2ppp/2n5/3qp3/3P4/2P1BN2/PP3PPP/R2Q1RK1 b - -"},
    {"middlegame", "r1b2rk1/pp1n1ppp/2p1p3/q2pP3/1b1P4/2NB1N2/PPPQ1PPP/R3K2R w KQ -"},
    {"endgame", "8/5pk1/6p1/1P5p/7P/6P1/5PK1/8 b - -"},
    {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -"},
    {"endgame", "6k1/5ppp/8/3N4/8/1b6/5PPP/6K1 w - -"},
    {"endgame", "1r4k1/1P3ppp/8/8/8/8/5PPP/2R3K1 w - -"},
    {"endgame", "8/8/3k4/3P4/8/8/1p3K2/8 w - -"},
    {"endgame", "4k3/8/8/8/8/8/8/3QK3 w - -"},
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Evaluations per second of the current board; `cold` empties its pawn-table
// entry before every call.
double evaluations_per_second(int iterations, bool cold, int64_t& checksum) {
    // Finding the slot once, outside the loop, relies on pawn_king_key staying the same for the
    // whole run.
    EvalRecord& record = board.plies[1].eval;
    PawnHashEntry& slot = pawn_hash_table[board.pawn_king_key & pawn_hash_mask];
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) {
        // This store sits inside the timed span, so the cold rate carries its small cost as well.
        if (cold) slot.key = 0;
        // Adding up the scores uses each result, so the compiler cannot drop the calls as dead
        // work.
        checksum += evaluate_position(&record);
    }
    return iterations / seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    int iterations = 2000000;
    for (int i = 1; i < argc; ++i) {
        // A trailing --iterations with no value fails the second test and ends in the usage
        // message.
        if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            iterations = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: eval_speed [--iterations N]\n");
            return 2;
        }
    }
    initialise_engine();

    int64_t checksum = 0;
    double warm_total[2] = {0, 0};
    double cold_total[2] = {0, 0};
    int counts[2] = {0, 0};
    std::printf("%-10s %8s %14s %14s  %s\n", "kind", "score", "warm eval/s", "cold eval/s", "fen");
    for (const SpeedPosition& p : POSITIONS) {
        // A rejected FEN leaves the previous board in place, so going on would time the wrong
        // position under this row's text.
        if (!set_position_from_fen(p.fen)) return 1;
        // This call is untimed: it gives the printed score and runs the evaluation once before the
        // warm measurement starts.
        int32_t score = evaluate_position(&board.plies[1].eval);
        double warm = evaluations_per_second(iterations, false, checksum);
        double cold = evaluations_per_second(iterations, true, checksum);
        int k = std::strcmp(p.kind, "endgame") == 0;
        warm_total[k] += warm;
        cold_total[k] += cold;
        ++counts[k];
        std::printf("%-10s %8d %14.0f %14.0f  %s\n", p.kind, score, warm, cold, p.fen);
    }
    // This is the plain mean of the per-position rates, so each position weighs the same however
    // long it took.
    for (int k = 0; k < 2; ++k)
        std::printf("%-10s mean %14.0f %14.0f\n", k ? "endgame" : "middlegame", warm_total[k] / counts[k],
                    cold_total[k] / counts[k]);
    // The sum needs 64 bits: by default 12 positions, 2 runs and 2,000,000 iterations add 48
    // million scores, and an average of 45 would already pass the signed 32-bit limit.
    std::printf("checksum %" PRId64 "\n", checksum);
    release_engine_tables();
    return 0;
}
