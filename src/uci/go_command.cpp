/*
 * Turns a "go" line into search limits and a time budget, then starts or stops the search on the
 * other thread. Both handlers work through engine_control: the limits and the three time globals
 * are written while the engine state is Waiting, and storing Start Thinking hands them over. Each
 * handler then polls that state until the search thread has answered. prepare_go does the part
 * before the hand-over and needs the board set first, because the side to move selects the clock.
 */
#include "uci/go_command.h"

#include "board/position.h"
#include "platform/os_layer.h"
#include "search/search_output.h"
#include "search/search_stack.h"
#include "uci/command_words.h"
#include "uci/control.h"
#include "uci/output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int64_t TIME_LIMIT = INT32_MAX;

int32_t clamp_time(int64_t value) {
    if (value < 0) return 0;
    return static_cast<int32_t>(value > TIME_LIMIT ? TIME_LIMIT : value);
}

// Index of the keyword in either spelling; the upper-case one counts when both occur.
int32_t keyword_index(std::string_view lower, std::string_view upper, const WordList& words) {
    const int32_t upper_index = find_word_index(upper, words);
    return upper_index >= 0 ? upper_index : find_word_index(lower, words);
}

// An absent keyword leaves the field as it was, so the caller must set the default first. A
// keyword at the end of the line has no value word and reads as 0.
void read_value(std::string_view lower, std::string_view upper, const WordList& words, int32_t& field) {
    const int32_t i = keyword_index(lower, upper, words);
    if (i >= 0) field = get_word_as_int(i + 1, words);
}

bool has_keyword(std::string_view lower, std::string_view upper, const WordList& words) {
    return keyword_index(lower, upper, words) >= 0;
}

// Share of the base time that a search may run to before it is aborted, by
// the number of moves to the next control: 1 at one move, 1.5 at ten, toward 3.
double abort_factor(int32_t moves_to_go) {
    return 3.0 / (1.0 + std::exp(-(moves_to_go * 0.07701635339554948 - 0.7701635339554948)));
}

}  // namespace

void parse_go_limits(std::string_view line, SearchLimits& limits) {
    limits.ponder.store(0);
    limits.infinite = 0;
    limits.time[0] = limits.time[1] = 0;
    limits.inc[0] = limits.inc[1] = 0;
    limits.nodes = 0;
    limits.depth = 0;
    limits.movestogo = 0;
    limits.movetime = 0;
    limits.mate = 0;
    limits.timed = 0;

    const WordList words = split_words(line);
    if (has_keyword("ponder", "PONDER", words)) limits.ponder.store(1);
    read_value("wtime", "WTIME", words, limits.time[0]);
    read_value("winc", "WINC", words, limits.inc[0]);
    read_value("btime", "BTIME", words, limits.time[1]);
    read_value("binc", "BINC", words, limits.inc[1]);
    read_value("movestogo", "MOVESTOGO", words, limits.movestogo);
    read_value("depth", "DEPTH", words, limits.depth);
    // Read through a 32-bit field, so "nodes 5000000000" saturates to 2147483647.
    int32_t nodes = 0;
    read_value("nodes", "NODES", words, nodes);
    limits.nodes = static_cast<uint64_t>(static_cast<int64_t>(nodes));
    read_value("mate", "MATE", words, limits.mate);
    read_value("movetime", "MOVETIME", words, limits.movetime);
    if (has_keyword("infinite", "INFINITE", words)) limits.infinite = 1;
}

bool gives_time_limit(const SearchLimits& limits, int side) {
    return limits.movetime > 0 || limits.time[side] > 0;
}

TimeBudget compute_time_budget(const SearchLimits& limits, int side) {
    // Tested first, so "infinite" overrides a movetime or clock on the same line.
    if (limits.infinite) return {1, 1, 1};
    if ((limits.mate != 0 || limits.nodes != 0) && !gives_time_limit(limits, side)) return {1, 1, 1};
    if (limits.movetime > 0) {
        // Widened before multiplying, as ten times a large movetime overflows 32 bits. "movetime
        // 1000" gives 10000, 10000 and 1000, so the abort time is the one reached first.
        const int32_t long_time = clamp_time(10 * static_cast<int64_t>(limits.movetime));
        return {long_time, long_time, limits.movetime};
    }
    const int64_t time = limits.time[side];
    const int64_t inc = limits.inc[side];
    const int64_t moves_to_go = limits.movestogo;
    int64_t base;
    int64_t abort;
    if (moves_to_go > 0) {
        // The extra share keeps time in reserve: 60000 ms with 10 moves to go gives a base of 5454
        // and, at factor 1.5, an abort time of 8181.
        base = time / (moves_to_go + 1);
        if (base < 0) base = 0;
        abort = static_cast<int64_t>(static_cast<double>(base) * abort_factor(limits.movestogo));
    } else {
        // Pondering lowers the divisor from 35 to 30, for a larger share. Without it, 60000 ms
        // plus a 1000 ms increment gives base 1000 + 59000 / 35 = 2685 and abort 2685 + 5900 =
        // 8585.
        const int64_t divisor = moves_to_go < 0 ? 35 : 35 - 5 * limits.ponder.load();
        base = inc + (time - inc) / divisor;
        if (base < 0) base = 0;
        abort = base + (time - inc) / 10;
        if (abort < 0) abort = 0;
    }
    // With under 100 ms left after the abort time, the extension is dropped: at 80 ms and no
    // increment, abort falls from 10 to the base of 2.
    if (time - abort <= 99) abort = base;
    // The GUI adds the increment only after the move: never plan past the clock.
    abort = std::min(abort, std::max<int64_t>({1, time - 100, time / 4}));
    // The target and single-move times are held to the capped abort time too. With 1000 ms and a
    // 5000 ms increment the base is 4886, but the cap of 900 applies to all three.
    return {clamp_time(std::min(base, abort)), clamp_time(std::min(base / 5, abort)), clamp_time(abort)};
}

void prepare_go(std::string_view text) {
    // Taken before parsing, so the time spent reading the line counts as search time.
    const uint32_t now = clock_ms();
    SearchLimits& limits = engine_control.limits;
    parse_go_limits(text, limits);
    limits.timed = gives_time_limit(limits, board.side_to_move) ? 1 : 0;
    search_start_tick = now;
    last_report_tick = now;

    const TimeBudget budget = compute_time_budget(limits, board.side_to_move);
    target_time = budget.target;
    single_move_time = budget.single_move;
    abort_time = budget.abort;
}

void handle_go(std::string_view text) {
    // A search still running (infinite or pondering) would never end while
    // this thread waits for it: stop it as "stop" would.
    if (engine_control.engine_state.load() != ENGINE_WAITING) handle_stop();
    // The limits are mostly plain integers, so they may be rewritten only once the search thread
    // has finished with them.
    wait_for_engine_state(ENGINE_WAITING);
    prepare_go(text);

    // A "stop" that came just as the last search ended must not end this one.
    engine_control.stop_requested.store(0);
    // Must come after every write above, since this store is what makes them visible to the search
    // thread.
    engine_control.engine_state.store(ENGINE_START_THINKING);
    // Returning earlier would let a following "stop" find Start Thinking, which handle_stop does
    // not accept as a running search.
    do {
        sleep_one_ms();
    } while (engine_control.engine_state.load() == ENGINE_START_THINKING);
}

void handle_stop() {
    if (engine_control.engine_state.load() == ENGINE_THINKING) {
        engine_control.stop_requested.store(1);
        // The search thread clears the stop flag before it stores Waiting, so the flag is already
        // down when this returns.
        do {
            sleep_one_ms();
        } while (engine_control.engine_state.load() != ENGINE_WAITING);
        return;
    }
    send_info_string("ERROR - I can't stop because I'm not thinking!");
    send_state_report("After Stop");
}
