/*
 * Checks move generation by counting from known positions and comparing with stored totals. Both
 * commands first take the board from the search, then set up a FEN, run its count and print one
 * verdict. The suite command also times its first cases and derives a node rate from
 * `bench_total_nodes`; its other cases matter for the verdict alone.
 */
#include "uci/perft_commands.h"

#include "board/fen.h"
#include "board/initialise.h"
#include "board/perft.h"
#include "platform/os_layer.h"
#include "uci/control.h"
#include "uci/go_command.h"

#include <cstdint>
#include <cstdio>

uint64_t bench_total_nodes;

namespace {

// One position and the count it must give. `divide` takes no arguments and counts from the current
// board, so the FEN must be set first; `expected` holds for that function only, and the two must
// change together.
struct PerftCase {
    const char* fen;
    uint64_t (*divide)();
    uint64_t expected;
};

// The first four entries of PERFT_SUITE are the timed ones; putting another case ahead of them
// changes the node total and the rate.
constexpr int TIMED_CASES = 4;

const PerftCase PERFT_SUITE[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", perft_divide_6, 119060324},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", perft_divide_5, 193690690},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", perft_divide_7, 178633661},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", perft_divide_6, 706045033},
    {"1k6/1b6/8/8/7R/8/8/4K2R b K - 0 1", perft_divide_5, 1063513},
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", perft_divide_6, 1134888},
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", perft_divide_6, 1015133},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", perft_divide_6, 1440467},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", perft_divide_6, 661072},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", perft_divide_6, 803711},
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", perft_divide_4, 1274206},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", perft_divide_4, 1720476},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", perft_divide_6, 3821001},
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", perft_divide_5, 1004658},
    {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", perft_divide_6, 217342},
    {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", perft_divide_6, 92683},
    {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", perft_divide_6, 2217},
    {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", perft_divide_7, 567584},
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", perft_divide_4, 23527},
};

// The board is about to be replaced: no search may be using it.
void take_board_from_search() {
    if (engine_control.engine_state.load() != ENGINE_WAITING) handle_stop();
    // A perft command may arrive before "isready" has had the tables built.
    if (!engine_control.engine_initialised.load()) initialise_engine();
}

// Counts the case twice, flipping the board after each run; false on a wrong count.
bool run_case_twice(const PerftCase& test, bool timed) {
    bool correct = true;
    for (int run = 0; run < 2; ++run) {
        set_position_from_fen(test.fen);
        const uint64_t count = test.divide();
        if (timed) bench_total_nodes += count;
        correct = correct && count == test.expected;
        flip_board();
    }
    return correct;
}

}  // namespace

void run_testperft_command() {
    take_board_from_search();
    bench_total_nodes = 0;
    const uint32_t start = clock_ms();
    bool correct = true;
    int index = 0;
    for (const PerftCase& test : PERFT_SUITE) {
        if (index == TIMED_CASES) break;
        // The call stands left of &&, so later cases still run and add their nodes after one has
        // failed.
        correct = run_case_twice(test, true) && correct;
        ++index;
    }
    // Read before the untimed cases start, so they do not lengthen the time. The unsigned
    // difference stays right if the millisecond count wraps once.
    const uint32_t elapsed = clock_ms() - start;
    for (index = TIMED_CASES; index < static_cast<int>(std::size(PERFT_SUITE)); ++index)
        correct = run_case_twice(PERFT_SUITE[index], false) && correct;
    std::puts(correct ? "Everything seems Fine - all PERFT scores are correct" : "**ERROR** with PERFT scores");
    // Guards the division below. If the four timed cases are correct, their two runs each total
    // 2,394,859,416 nodes; over 10,000 ms that prints 239,485,941 a second, the fraction dropped.
    // The product with 1000 needs the 64-bit type.
    if (elapsed > 0) {
        std::printf("Total Nodes: %llu in %d milliseconds = nps %llu\n",
                    static_cast<unsigned long long>(bench_total_nodes), static_cast<int>(elapsed),
                    static_cast<unsigned long long>(bench_total_nodes * 1000 / elapsed));
    }
}

void run_testperft960_command() {
    take_board_from_search();
    // HBhb names the castling rooks by their files, here b and h with the king on d.
    set_position_from_fen("qr1kbb1r/1pp2ppp/3npn2/3pN3/1p3P2/4PN2/P1PP2PP/QR1KBB1R w HBhb -");
    const uint64_t count = perft_divide_6();
    std::puts(count == 3206947488ULL ? "Everything seems Fine - all PERFT 960 scores are correct"
                                     : "**ERROR** with PERFT 960 scores");
}
