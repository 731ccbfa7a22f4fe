// Search benchmark: the six positions of the "bench" command at their depths,
// from a freshly cleared 512 MB table, run twice from the same state. Prints
// nodes, time and speed per position and in total, and whether both runs
// searched the same nodes.
#include "board/initialise.h"
#include "platform/os_layer.h"
#include "search/hash_table.h"
#include "search/search_driver.h"
#include "search/search_stack.h"
#include "uci/bench_commands.h"
#include "uci/command_loop.h"
#include "uci/control.h"
#include "uci/go_command.h"
#include "uci/position_command.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <fcntl.h>

namespace {

constexpr int ROW_COUNT = sizeof BENCH_SEARCHES / sizeof BENCH_SEARCHES[0];

struct RowResult {
    uint64_t nodes;
    uint32_t ms;
};

// One search on this thread, as the search thread would run it.
RowResult run_row(const ScriptedSearch& row) {
    handle_position(row.position);
    prepare_go(row.go);
    engine_control.stop_requested.store(0);
    engine_control.engine_state.store(ENGINE_START_THINKING);
    const uint32_t start = clock_ms();
    run_search();
    const uint32_t ms = clock_ms() - start;
    engine_control.engine_state.store(ENGINE_WAITING);
    return {search_nodes + quiescence_nodes, ms};
}

void run_all(RowResult (&results)[ROW_COUNT]) {
    link_ply_records();  // killers back to their start-up state
    new_game_clear();
    for (int i = 0; i < ROW_COUNT; ++i) results[i] = run_row(BENCH_SEARCHES[i]);
}

uint64_t per_second(uint64_t nodes, uint32_t ms) { return ms ? nodes * 1000 / ms : 0; }

}  // namespace

int main() {
    initialise_engine();
    resize_hash_table(512);

    // The searches talk UCI on standard output; keep that out of the report.
    std::fflush(stdout);
    const int report_fd = dup(1);
    const int quiet_fd = open("/dev/null", O_WRONLY);
    FILE* report = fdopen(report_fd, "w");
    if (!report || quiet_fd < 0) return 1;

    RowResult first[ROW_COUNT];
    RowResult second[ROW_COUNT];
    dup2(quiet_fd, 1);
    run_all(first);
    run_all(second);
    std::fflush(stdout);

    uint64_t total_nodes = 0;
    uint32_t total_ms = 0;
    bool same = true;
    for (int i = 0; i < ROW_COUNT; ++i) {
        std::fprintf(report, "%d  %-72s %-12s nodes %12" PRIu64 "  time %6u ms  nps %9" PRIu64 "\n", i + 1,
                     BENCH_SEARCHES[i].position + 13, BENCH_SEARCHES[i].go + 3, first[i].nodes, first[i].ms,
                     per_second(first[i].nodes, first[i].ms));
        total_nodes += first[i].nodes;
        total_ms += first[i].ms;
        same = same && first[i].nodes == second[i].nodes;
    }
    std::fprintf(report, "total nodes %" PRIu64 "  time %u ms  nps %" PRIu64 "\n", total_nodes, total_ms,
                 per_second(total_nodes, total_ms));
    std::fprintf(report, "second run: %s\n", same ? "same node counts (deterministic)" : "DIFFERENT node counts");
    std::fclose(report);
    release_hash_table();
    return same ? 0 : 2;
}
