// The search's "info score" and "bestmove" lines and the periodic time check.
#pragma once

#include <cstdint>
#include <string>

// Time checks start every 1,024 main-search nodes: at the 32,768 of old, a search
// shorter than one report interval never adapted and overran fast clocks by 100 ms
// and more. Reports then widen the interval to 100-200 checks a second.
inline constexpr uint64_t NODE_CHECK_MASK_INITIAL = 0x3ff;
inline constexpr uint32_t REPORT_INTERVAL_MS = 1000;

extern uint64_t node_check_mask;
extern uint32_t last_report_tick;
extern int32_t check_calls_since_report;

// search_nodes + quiescence_nodes: the count printed and compared everywhere.
uint64_t node_count();

// Moves to mate for a mate score (negative when the side to move is mated).
int32_t mate_in_moves(int32_t score);
// "cp <score>" or "mate <moves>" for the score.
std::string score_text(int32_t score);

void send_search_info(int32_t score, int32_t depth);
void send_bestmove();
void check_time_and_report(int32_t ply);

// The "info hashfull" and "info nodes ... nps ..." lines.
void send_hashfull_line();
void send_nodes_line();
