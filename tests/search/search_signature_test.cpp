// The search signature: fixed searches with the node count and best move each
// gives. A change of a search rule, a reduction, a margin, the move ordering or
// the evaluation moves some of these counts, so a change meant to leave the
// search as it was is checked here. The lines are written out rather than taken
// from the engine's "bench" and "test" scripts, whose own texts are checked
// elsewhere. The counts are the same on every build: table entries are 32 bytes
// on the 32-bit builds too, so a table of one size holds the same entries.
#include "search_run_support.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct SignatureSearch {
    const char* position;
    const char* go;
    uint64_t nodes;
    const char* bestmove;
    const char* setoption = nullptr;  // sent after the new-game clear
};

// The counts depend on the table size.
constexpr int SIGNATURE_HASH_MB = 16;

const SignatureSearch SIGNATURE[] = {
    {"position startpos", "go depth 8", 48'413, "e2e4"},
    // "bench" positions at lower depths.
    {"position fen 1rq5/p3kp2/2Bp1p2/1P2p1r1/QP3n2/2P5/5PPP/R4RK1 b - -", "go depth 8", 212'984, "f4g2"},
    {"position fen 2kr3r/pp1q1ppp/5n2/1Nb5/2Pp1B2/7Q/P4PPP/1R3RK1 w - -", "go depth 8", 144'394, "h3f3"},
    {"position fen 5rk1/2p4p/2p4r/3P4/4p1b1/1Q2NqPp/PP3P1K/R4R2 b - -", "go depth 8", 117'755, "c6d5"},
    // Endgames of "bench": rook against rook and pawn, bishops and pawns.
    {"position fen 8/8/8/4k2K/1R3p2/8/6r1/8 w - -", "go depth 11", 228'479, "b4b5"},
    {"position fen 8/5p2/pk2p3/4P2p/2b1pP1P/P3P2B/8/7K w - -", "go depth 14", 189'585, "h1h2"},
    // The positions of "test": Chess960 after 50 half-moves, the Chess960 start
    // position with the option on, and an orthodox one with an empty move list.
    {"position fen rbbqnknr/pppppppp/8/8/8/8/PPPPPPPP/RBBQNKNR w HAha - moves c2c4 c7c5 g1f3 e7e5 b1e4 e8d6 d2d3 d6e4 "
     "d3e4 g8e7 c1e3 b7b6 d1d3 c8b7 a1d1 b7c6 g2g4 f7f6 h1g1 h7h5 e3d2 h5g4 g1g4 d8c8 g4g2 c8a6 a2a3 b6b5 c4b5 c6b5 "
     "d3e3 d7d6 d1c1 b8c7 h2h4 a6b7 b2b4 c7b6 a3a4 b5a4 b4c5 b6c5 e3d3 a4b5 d3c2 a7a5 d2c3 a8c8 c2b2 b5c6",
     "go depth 6", 23'609, "b2b7"},
    {"position fen qrknrnbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNRNBB w EBeb -", "go depth 6", 8'692, "f2f4",
     "setoption name UCI_Chess960 value true"},
    {"position fen r2q1rk1/2pb1p1p/pp1bpPp1/4n1P1/1n2P3/2N1BN1Q/P1P4P/2KR1B1R b - - moves", "go depth 8", 346'098,
     "g8h8"},
    // Black mates in three: the mate rule ends the search after depth 5.
    {"position fen r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq -", "go depth 30", 14'373, "f8c5"},
};

class SearchSignature : public WholeSearchTest {
protected:
    void SetUp() override {
        WholeSearchTest::SetUp();
        resize_hash_table(SIGNATURE_HASH_MB);
    }

    static SearchRun run(const SignatureSearch& search) {
        start_as_new_engine();
        if (search.setoption) handle_setoption(search.setoption);
        return run_go(search.position, search.go);
    }
};

bool matches(const SignatureSearch& search, const SearchRun& run) {
    return run.nodes == search.nodes && run.bestmove == search.bestmove;
}

std::string row_text(const SignatureSearch& search, const SearchRun& run) {
    char text[128];
    std::snprintf(text, sizeof text, "%s nodes %" PRIu64 " bestmove %s (signature: %" PRIu64 " %s) | %s | ",
                  matches(search, run) ? "   same" : "CHANGED", run.nodes, run.bestmove.c_str(), search.nodes,
                  search.bestmove, search.go);
    return text + std::string(search.position);
}

TEST_F(SearchSignature, FixedSearchesGiveTheRecordedNodesAndMoves) {
    std::vector<SearchRun> runs;
    for (const SignatureSearch& search : SIGNATURE) runs.push_back(run(search));

    std::string rows;
    bool changed = false;
    for (size_t i = 0; i < runs.size(); ++i) {
        rows += row_text(SIGNATURE[i], runs[i]) + "\n";
        changed = changed || !matches(SIGNATURE[i], runs[i]);
    }
    EXPECT_FALSE(changed)
        << "The search changed: fixed searches no longer give the node counts and best moves of the signature.\n"
           "If the change is meant (a search rule, a constant, the move ordering or the evaluation), write the new\n"
           "counts and moves into the table of this file and say so in the commit message; if it is not, the\n"
           "change has altered the search by mistake.\n"
        << rows;

    // Once more in the opposite order in the same process: each search starts
    // from the same state whatever ran before it.
    for (size_t i = runs.size(); i-- > 0;) {
        const SearchRun again = run(SIGNATURE[i]);
        EXPECT_EQ(again.nodes, runs[i].nodes) << "a second run differs: " << SIGNATURE[i].position;
        EXPECT_EQ(again.bestmove, runs[i].bestmove) << "a second run differs: " << SIGNATURE[i].position;
    }
}

}  // namespace
