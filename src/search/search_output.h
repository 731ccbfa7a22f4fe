// The search's "info score" and "bestmove" lines and the periodic time check.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint64_t NODE_CHECK_MASK_INITIAL = 0x7fff;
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
