/*
 * Turns the search's shared counters and the root line in board.plies[0] into UCI output lines,
 * and polls the clock while the search runs. check_time_and_report either requests a stop through
 * engine_control or, once per report interval, prints progress and adjusts node_check_mask so that
 * the polling rate suits the machine's speed.
 */
#include "search/search_output.h"

#include "board/move_text.h"
#include "board/position.h"
#include "platform/os_layer.h"
#include "search/hash_table.h"
#include "search/search_stack.h"
#include "uci/control.h"
#include "uci/output.h"

#include <cinttypes>
#include <cstdio>

// Stays a run of low one bits: 2 * mask + 1 adds a bit and a right shift drops one, so 1023
// becomes 2047 or 511.
uint64_t node_check_mask = NODE_CHECK_MASK_INITIAL;
uint32_t last_report_tick = 0;
int32_t check_calls_since_report = 0;

namespace {

constexpr int32_t MATE_REPORT_THRESHOLD = 9999745;

// The root's principal variation, moves separated by blanks.
void append_root_pv(std::string& line) {
    const PlyRecord& root = board.plies[0];
    for (int32_t i = 0; i < root.pv_end; ++i) {
        if (i > 0) line += ' ';
        line += move_to_text(root.pv[i]);
    }
}

// The early return also avoids dividing by zero within the first millisecond. Multiplying first
// keeps precision: 50000 nodes in 250 ms give 200000.
uint64_t nodes_per_second(uint64_t nodes, uint32_t now) {
    if (now <= search_start_tick) return 0;
    return nodes * 1000 / (now - search_start_tick);
}

// Pondering and "infinite" never end on time; a depth, node or mate limit
// ignores the clock unless the line gives a time limit as well.
bool may_abort_on_time(const SearchLimits& limits) {
    // ponder is read on every call, so a ponderhit makes the running search subject to abort_time
    // from the next check on.
    if (limits.ponder.load() || limits.infinite) return false;
    return limits.timed || (!limits.nodes && !limits.depth && !limits.mate);
}

}  // namespace

uint64_t node_count() { return search_nodes + quiescence_nodes; }

int32_t mate_in_moves(int32_t score) {
    // Plies become moves: MATE_SCORE - 5 gives 6 >> 1 = 3, and -MATE_SCORE + 4 gives -4 >> 1 = -2.
    return score > 0 ? (MATE_SCORE + 1 - score) >> 1 : (-MATE_SCORE - score) >> 1;
}

std::string score_text(int32_t score) {
    char text[32];
    if (score > MATE_REPORT_THRESHOLD || score < -MATE_REPORT_THRESHOLD) {
        std::snprintf(text, sizeof text, "mate %d", mate_in_moves(score));
    } else {
        std::snprintf(text, sizeof text, "cp %d", score);
    }
    return text;
}

void send_search_info(int32_t score, int32_t depth) {
    const uint32_t elapsed = clock_ms() - search_start_tick;
    char head[160];
    std::snprintf(head, sizeof head, "info score %s time %ld depth %d seldepth %d nodes %" PRIu64 " pv ",
                  score_text(score).c_str(), static_cast<long>(static_cast<int32_t>(elapsed)), depth, seldepth,
                  node_count());
    // The line continues in a string because the variation can outgrow the fixed head buffer.
    std::string line = head;
    append_root_pv(line);
    send_line(line);
}

void send_bestmove() {
    const PlyRecord& root = board.plies[0];
    std::string line = "bestmove ";
    line += move_to_text(root.pv[0]);
    if (root.pv_end > 1) {
        line += " ponder ";
        line += move_to_text(root.pv[1]);
    }
    send_line(line);
}

void send_hashfull_line() {
    char line[64];
    std::snprintf(line, sizeof line, "info hashfull %" PRIu64, hash_slots_written_this_search * 1000 / (hash_mask + 4));
    send_line(line);
}

void send_nodes_line() {
    const uint64_t nodes = node_count();
    char line[96];
    std::snprintf(line, sizeof line, "info nodes %" PRIu64 " nps %" PRIu64, nodes, nodes_per_second(nodes, clock_ms()));
    send_line(line);
}

void check_time_and_report(int32_t ply) {
    const uint32_t now = clock_ms();
    const SearchLimits& limits = engine_control.limits;
    if (may_abort_on_time(limits)) {
        const uint32_t elapsed = now - search_start_tick;
        // Only the flag is set here; the search itself has to notice it and unwind. Returning at
        // once skips the progress report.
        if (elapsed >= static_cast<uint32_t>(abort_time)) {
            char text[128];
            std::snprintf(text, sizeof text, "Abort **NOW** : Abort Time = %d, Search Time = %d, Nodes = %" PRIu64,
                          abort_time, static_cast<int32_t>(elapsed), node_count());
            send_info_string(text);
            engine_control.stop_requested.store(1);
            return;
        }
    }
    check_calls_since_report += 1;
    if (now - last_report_tick <= REPORT_INTERVAL_MS) return;

    send_hashfull_line();
    send_nodes_line();
    if (engine_control.show_current_line.load()) {
        std::string line = "info currline";
        // Plies 0 to ply - 1 hold the moves that led to the current node.
        for (int32_t k = 0; k < ply; ++k) {
            line += ' ';
            line += move_to_text(board.plies[k].current_move);
        }
        send_line(line);
    }
    last_report_tick = now;
    // Counts the checks since the last report. More than 200 doubles the node interval, 99 or
    // fewer halves it, and 100 to 200 leaves it alone; 400 checks in a second thus fall to about
    // 200.
    if (check_calls_since_report > 200) {
        node_check_mask = 2 * node_check_mask + 1;
    } else if (check_calls_since_report <= 99) {
        node_check_mask >>= 1;
    }
    check_calls_since_report = 0;
}
