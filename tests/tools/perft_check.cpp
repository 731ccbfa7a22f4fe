// Checks the engine's perft counts against an EPD file of lines
// "FEN ;D1 n ;D2 n ...": prints every mismatch and a pass/fail summary with the
// total node count and speed.
//
//   perft_check [--max-depth N] [--max-nodes N] file.epd...
//
// --max-depth skips depths above N; --max-nodes skips the depths whose
// expected count is above N. Exit status 0 when every counted depth matched.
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

namespace {

// One expected result of a line: the field "D3 8902" becomes depth 3 and nodes 8902.
struct DepthCount {
    int depth;
    uint64_t nodes;
};

struct EpdLine {
    std::string fen;
    std::vector<DepthCount> counts;
};

// Returns false for a line without a semicolon or without a single usable count, so blank lines
// and plain text in a file are passed over silently.
bool parse_epd_line(const std::string& line, EpdLine& parsed) {
    size_t semicolon = line.find(';');
    if (semicolon == std::string::npos) return false;
    parsed.fen = line.substr(0, semicolon);
    while (!parsed.fen.empty() && parsed.fen.back() == ' ') parsed.fen.pop_back();
    // The caller hands in the same EpdLine for line after line, so the counts of the line before
    // have to go first.
    parsed.counts.clear();
    while (semicolon != std::string::npos) {
        size_t next = line.find(';', semicolon + 1);
        std::string field = line.substr(semicolon + 1, next == std::string::npos ? std::string::npos : next - semicolon - 1);
        int depth = 0;
        unsigned long long nodes = 0;
        // A field that does not read as "D<depth> <count>" with a depth of at least 1 is dropped,
        // while the other fields of the line still count.
        if (std::sscanf(field.c_str(), " D%d %llu", &depth, &nodes) == 2 && depth >= 1)
            parsed.counts.push_back({depth, static_cast<uint64_t>(nodes)});
        semicolon = next;
    }
    return !parsed.counts.empty();
}

void usage() {
    std::fprintf(stderr, "usage: perft_check [--max-depth N] [--max-nodes N] file.epd...\n");
}

}  // namespace

int main(int argc, char** argv) {
    int max_depth = 64;
    uint64_t max_nodes = UINT64_MAX;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        // An option given last, without its value, fails this test and falls through to the '-'
        // branch, which prints the usage and exits with 2.
        if (!std::strcmp(argv[i], "--max-depth") && i + 1 < argc) {
            max_depth = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--max-nodes") && i + 1 < argc) {
            max_nodes = std::strtoull(argv[++i], nullptr, 10);
        } else if (argv[i][0] == '-') {
            usage();
            return 2;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) {
        usage();
        return 2;
    }

    initialise_engine();
    int passed = 0;
    int failed = 0;
    uint64_t total_nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& file : files) {
        std::ifstream in(file);
        if (!in) {
            std::printf("cannot read %s\n", file.c_str());
            // An unreadable file counts as one failure, so the exit status is 1 even when the
            // other files match.
            ++failed;
            continue;
        }
        EpdLine epd;
        for (std::string line; std::getline(in, line);) {
            if (!parse_epd_line(line, epd)) continue;
            for (const DepthCount& expected : epd.counts) {
                // The limit is held against the expected count, before perft runs, so a skipped
                // depth costs no time. It adds to neither passed nor failed.
                if (expected.depth > max_depth || expected.nodes > max_nodes) continue;
                // The option is cleared and the position set anew for each depth, so a count does
                // not depend on what the one before left behind.
                engine_control.uci_chess960.store(0);
                set_position_from_fen(epd.fen);
                const uint64_t found = perft(expected.depth);
                total_nodes += found;
                if (found == expected.nodes) {
                    ++passed;
                } else {
                    ++failed;
                    std::printf("%s depth %d: expected %" PRIu64 ", found %" PRIu64 "\n", epd.fen.c_str(),
                                expected.depth, expected.nodes, found);
                }
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d passed, %d failed\n", passed, failed);
    std::printf("total nodes %" PRIu64 " in %.3f s = %.0f nps\n", total_nodes, seconds,
                seconds > 0 ? static_cast<double>(total_nodes) / seconds : 0.0);
    return failed == 0 ? 0 : 1;
}
