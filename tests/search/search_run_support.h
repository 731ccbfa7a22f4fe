// Whole searches on the test thread, run as the search thread runs a "go":
// the engine's own "position" and "go" readers, the budget "go" computes, and
// the search's protocol output captured.
#pragma once

#include "board/position_test_support.h"

#include "platform/os_layer.h"
#include "search/hash_table.h"
#include "search/search_driver.h"
#include "search/search_output.h"
#include "search/search_stack.h"
#include "uci/command_loop.h"
#include "uci/control.h"
#include "uci/go_command.h"
#include "uci/options.h"
#include "uci/position_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

struct SearchRun {
    uint64_t nodes = 0;    // the count that "info nodes" prints and "bench" adds
    std::string bestmove;  // the first move of the "bestmove" line
    int depth = 0;         // the last iteration
    std::string output;
};

// The state of a freshly started engine after "ucinewgame". The new-game clear
// empties the table and the history and countermoves but keeps the killers,
// so the killers are put back to their start-up state as well: without that a
// search depends on the searches that ran before it.
inline void start_as_new_engine() {
    ensure_engine_initialised();
    link_ply_records();
    new_game_clear();
}

// Runs "go" on the position as the search thread would. `budget` replaces the
// time budget that "go" computes from the line's limits.
inline SearchRun run_go(const char* position, const char* go, std::optional<TimeBudget> budget = std::nullopt) {
    handle_position(position);
    prepare_go(go);
    if (budget) {
        target_time = budget->target;
        single_move_time = budget->single_move;
        abort_time = budget->abort;
    }
    engine_control.stop_requested.store(0);
    engine_control.engine_state.store(ENGINE_START_THINKING);
    testing::internal::CaptureStdout();
    run_search();
    SearchRun run;
    run.output = testing::internal::GetCapturedStdout();
    engine_control.engine_state.store(ENGINE_WAITING);
    run.nodes = node_count();
    run.depth = iteration_depth;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        if (words >> word && word == "bestmove") words >> run.bestmove;
    }
    return run;
}

// Saves what the searches change in the engine's settings and puts it back.
class WholeSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        saved_hash_mb = engine_control.hash_mb;
        saved_own_book = engine_control.own_book.load();
        saved_statistics = engine_control.show_statistics.load();
        engine_control.own_book.store(0);
        engine_control.show_statistics.store(1);
    }
    void TearDown() override {
        parse_go_limits("go", engine_control.limits);
        target_time = single_move_time = abort_time = 0;
        engine_control.stop_requested.store(0);
        engine_control.own_book.store(saved_own_book);
        engine_control.show_statistics.store(saved_statistics);
        start_as_new_engine();
        if (saved_hash_mb > 0) resize_hash_table(saved_hash_mb);
    }

private:
    int32_t saved_hash_mb = 0;
    int32_t saved_own_book = 0;
    int32_t saved_statistics = 0;
};
