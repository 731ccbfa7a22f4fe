// "go" and "stop".
#pragma once

#include <cstdint>
#include <string_view>

struct SearchLimits;

struct TimeBudget {
    int32_t target;
    int32_t single_move;
    int32_t abort;
};

// Reads the limits of a "go" line into `limits` (every field cleared first).
void parse_go_limits(std::string_view text, SearchLimits& limits);
// Whether the line gives `side` a time limit: a "movetime" or a clock with time on it.
bool gives_time_limit(const SearchLimits& limits, int side);
// The target, single-move and abort times for the side to move. Computed in
// 64 bits and clamped to 0 .. 2^31 - 1, so huge clock values cannot wrap.
TimeBudget compute_time_budget(const SearchLimits& limits, int side);

// What "go" does before it hands the search over: reads the line's limits into
// `engine_control.limits`, sets the start ticks and the time budget for the side
// to move. Also serves searches run on the calling thread (benchmarks, tests).
void prepare_go(std::string_view text);
void handle_go(std::string_view text);
void handle_stop();
