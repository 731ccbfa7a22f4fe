// The search of one "go": root moves, book probe, iterative deepening, bestmove.
#pragma once

void run_search();
