// Perft speed, single thread: the four timed "testperft" positions and the deep
// perft suite, nodes per second per position. With --stockfish PATH each
// position is also counted by that engine ("go perft N", one thread) right
// after ours, and the speed ratio is printed.
//
//   perft_speed [--stockfish PATH] [--max-nodes N] [--no-deep] [--portable]
//
// --portable counts the last ply without the processor's population-count
// instruction even where it has one.
#include "board/fen.h"
#include "board/initialise.h"
#include "board/perft.h"
#include "uci/control.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
// The Windows C runtime spells these two calls with a leading underscore.
#define popen _popen
#define pclose _pclose
#endif

namespace {

// A position with its depth and the node count perft must reach; main compares the two and also
// uses the count to skip cases that are too large.
struct SpeedCase {
    std::string fen;
    int depth;
    uint64_t nodes;
};

// The four built-in cases come first, then those from the deep suite. If the suite cannot be
// opened, the first getline fails and the built-in cases are still returned.
std::vector<SpeedCase> speed_cases(bool deep) {
    std::vector<SpeedCase> cases = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5, 193690690},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 7, 178633661},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6, 706045033},
    };
    if (!deep) return cases;
    std::ifstream in(std::string(TORVANE_DATA_DIR) + "/perft/perft-deep.epd");
    for (std::string line; std::getline(in, line);) {
        size_t semicolon = line.find(';');
        // Lines without a semicolon hold no depth entry and are passed over.
        if (semicolon == std::string::npos) continue;
        SpeedCase c;
        c.fen = line.substr(0, semicolon);
        unsigned long long nodes = 0;
        // Only the first depth entry after the position is read: ";D6 119060324" gives depth 6 and
        // 119060324 nodes. The count goes through an unsigned long long because that is the type
        // %llu writes.
        if (std::sscanf(line.c_str() + semicolon, ";D%d %llu", &c.depth, &nodes) != 2) continue;
        c.nodes = nodes;
        cases.push_back(c);
    }
    return cases;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds the other engine takes for "go perft", measured from the command to
// its "Nodes searched" line; negative when it could not be run.
double stockfish_seconds(const char* path, const SpeedCase& c, uint64_t& nodes) {
    // The doubled backslashes leave \n in the text for the shell's printf, which turns each into a
    // line break. The single quotes keep the spaces of the FEN within one argument.
    std::string script = "printf 'setoption name Threads value 1\\nposition fen " + c.fen + "\\nisready\\n";
    // "quit" ends the other engine after the count, so the pipe closes and the read loop below
    // finishes.
    script += "go perft " + std::to_string(c.depth) + "\\nquit\\n' | " + std::string(path) + " 2>/dev/null";
    FILE* pipe = popen(script.c_str(), "r");
    if (!pipe) return -1;
    char line[512];
    std::chrono::steady_clock::time_point start{};
    double seconds = -1;
    nodes = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        // The clock starts at the reply to "isready", which leaves process start-up and position
        // set-up out of the measured time.
        if (!std::strncmp(line, "readyok", 7)) start = std::chrono::steady_clock::now();
        unsigned long long count = 0;
        // A result of 1 means both the literal text and a number matched, so other output lines
        // pass without effect.
        if (std::sscanf(line, "Nodes searched: %llu", &count) == 1) {
            seconds = seconds_since(start);
            nodes = count;
        }
    }
    pclose(pipe);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const char* stockfish = nullptr;
    uint64_t max_nodes = UINT64_MAX;
    bool deep = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--stockfish") && i + 1 < argc) stockfish = argv[++i];
        else if (!std::strcmp(argv[i], "--max-nodes") && i + 1 < argc) max_nodes = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--no-deep")) deep = false;
        else if (!std::strcmp(argv[i], "--portable")) perft_uses_bit_count_instruction = false;
        else {
            // A mistyped flag must not start a run of several minutes.
            std::fprintf(stderr, "usage: perft_speed [--stockfish PATH] [--max-nodes N] [--no-deep] [--portable]\n");
            return 2;
        }
    }
    initialise_engine();
    std::printf("last-ply count: %s\n", perft_uses_bit_count_instruction ? "population-count instruction" : "portable");
    uint64_t our_nodes = 0, their_nodes = 0;
    double our_seconds = 0, their_seconds = 0;
    for (const SpeedCase& c : speed_cases(deep)) {
        if (c.nodes > max_nodes) continue;
        engine_control.uci_chess960.store(0);
        set_position_from_fen(c.fen);
        const auto start = std::chrono::steady_clock::now();
        const uint64_t nodes = perft(c.depth);
        const double seconds = seconds_since(start);
        our_nodes += nodes;
        our_seconds += seconds;
        std::printf("%-72s d%-2d %11" PRIu64 " %7.3f s %6.1f Mnps%s", c.fen.c_str(), c.depth, nodes, seconds,
                    nodes / seconds / 1e6, nodes == c.nodes ? "" : " WRONG COUNT");
        if (stockfish) {
            uint64_t other = 0;
            const double other_seconds = stockfish_seconds(stockfish, c, other);
            if (other_seconds > 0) {
                their_nodes += other;
                their_seconds += other_seconds;
                std::printf("  | other %6.1f Mnps  ratio %.2f", other / other_seconds / 1e6,
                            (nodes / seconds) / (other / other_seconds));
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("total %" PRIu64 " nodes in %.3f s = %.1f Mnps\n", our_nodes, our_seconds,
                our_nodes / our_seconds / 1e6);
    if (stockfish && their_seconds > 0) {
        std::printf("other %" PRIu64 " nodes in %.3f s = %.1f Mnps; speed ratio %.2f\n", their_nodes, their_seconds,
                    their_nodes / their_seconds / 1e6, (our_nodes / our_seconds) / (their_nodes / their_seconds));
    }
    return 0;
}
