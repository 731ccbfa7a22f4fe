// The record through which the command thread and the search thread meet.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

enum EngineState : int32_t {
    ENGINE_WAITING = 0,
    ENGINE_THINKING = 1,
    ENGINE_START_THINKING = 2,
};

const char* engine_state_text(EngineState state);

// Flags that one thread polls while the other writes them are atomics; the rest
// are handed over by the store of ENGINE_START_THINKING and read after it.
struct SearchLimits {
    std::atomic<int32_t> ponder;  // "ponderhit" clears it during the search
    int32_t infinite;
    int32_t time[2];
    int32_t inc[2];
    uint64_t nodes;
    int32_t depth;
    int32_t movestogo;
    int32_t movetime;
    int32_t mate;
    // 1 when the line gives the side to move a time limit ("movetime", or its
    // clock with time on it): that limit then holds beside depth, nodes and mate.
    int32_t timed;
};

struct EngineControl {
    std::atomic<EngineState> engine_state;
    std::atomic<int32_t> stop_requested;
    std::atomic<int32_t> quit_requested;
    std::atomic<int32_t> own_book;  // "setoption" may change it while a search starts
    char book_file_name[260];
    FILE* book_file;
    int64_t book_last_index;
    SearchLimits limits;
    int32_t hash_mb;
    int32_t pawn_hash_mb;
    std::atomic<int32_t> show_current_line;
    std::atomic<int32_t> show_statistics;
    std::atomic<int32_t> uci_chess960;
    std::atomic<int32_t> debug_log;
    std::atomic<int32_t> engine_initialised;
};

extern EngineControl engine_control;

// The time budget of the current "go", in milliseconds.
extern int32_t target_time;
extern int32_t single_move_time;
extern int32_t abort_time;

// The search thread's procedure: runs each search handed over by "go" until "quit".
unsigned search_thread_main(void* argument);

// Sleeps 1 ms between tests until the engine state is `state`.
void wait_for_engine_state(EngineState state);
