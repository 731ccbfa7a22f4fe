// "testperft" and "testperft960".
#pragma once

#include <cstdint>

// Node total of the timed "testperft" runs; "bench" keeps its own total here too.
extern uint64_t bench_total_nodes;

void run_testperft_command();
void run_testperft960_command();
