// "bench", "test" and "testbook".
#pragma once

// Pairs a complete position command with the go command to run on it. The bench plays the pairs in
// array order and sums their nodes, so editing one changes the total that runs are compared by.
struct ScriptedSearch {
    const char* position;
    const char* go;
};

// The six searches of "bench".
inline constexpr ScriptedSearch BENCH_SEARCHES[] = {
    {"position fen 8/8/8/4k2K/1R3p2/8/6r1/8 w - -", "go depth 20"},
    {"position fen 1rq5/p3kp2/2Bp1p2/1P2p1r1/QP3n2/2P5/5PPP/R4RK1 b - -", "go depth 12"},
    {"position fen 1NQ5/k1p1p3/7p/pP2P1P1/2P5/2pq4/1n6/6K1 w - -", "go depth 12"},
    {"position fen 2kr3r/pp1q1ppp/5n2/1Nb5/2Pp1B2/7Q/P4PPP/1R3RK1 w - -", "go depth 16"},
    {"position fen 8/5p2/pk2p3/4P2p/2b1pP1P/P3P2B/8/7K w - -", "go depth 24"},
    {"position fen 5rk1/2p4p/2p4r/3P4/4p1b1/1Q2NqPp/PP3P1K/R4R2 b - -", "go depth 16"},
};

void run_bench_command();
void run_test_command();
void run_book_speed_test();
