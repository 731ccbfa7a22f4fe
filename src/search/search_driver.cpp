/*
 * Runs one search from the root position to the printed best move. run_search builds the root
 * list, clears the counters, then either plays a book move or deepens one ply at a time until
 * search_is_over ends the loop. The root's line in board.plies[0] is the shared result:
 * take_new_best rewrites it and the output functions print from it, so it is filled before the
 * first iteration can be stopped.
 */
#include "search/search_driver.h"

#include "board/evasions.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "platform/os_layer.h"
#include "search/hash_table.h"
#include "search/move_ordering.h"
#include "search/node_search.h"
#include "search/search_constants.h"
#include "search/search_output.h"
#include "search/search_stack.h"
#if TORVANE_WITH_BOOK
#include "uci/book.h"
#endif
#include "uci/control.h"
#include "uci/output.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

namespace {

bool stopped() { return engine_control.stop_requested.load() != 0; }

// In check the evasions are taken as generated; otherwise each move is tried on the board, and one
// that make_move refuses is dropped without unmake_move.
void build_root_list(MoveList& root) {
    if (board.checkers_count) {
        generate_evasions(board, root);
    } else {
        MoveList scratch;
        generate_moves(scratch);
        root.count = 0;
        UndoRecord undo;
        for (int i = 0; i < scratch.count; ++i) {
            if (!make_move(board, scratch.pinned, scratch.moves[i], undo)) continue;
            append_move(root, scratch.moves[i]);
            unmake_move(undo);
        }
        // search_root_moves hands this mask to make_move, so the filtered list needs it too.
        root.pinned = scratch.pinned;
    }
    PlyRecord& top = board.plies[0];
    top.pv_end = 1;
    // A stop before the first result still leaves a move to print; with no root moves the entry is
    // null.
    top.pv[0] = root.count > 0 ? root.moves[0] : nullptr;
    root.remaining = root.count;
    // At the root, scores hold node counts added up over the iterations, not evaluations.
    for (int i = 0; i < root.count; ++i) root.scores[i] = 0;
}

void reset_statistics() {
    board.plies[0].node_type = NODE_PV;
    iteration_depth = 0;
    search_nodes = 0;
    quiescence_nodes = 0;
    hash_age += 1;
    hash_hits = 0;
    hash_slots_written_this_search = 0;
    hash_probes = 0;
    cutoff_count = 0;
    first_move_cutoffs = 0;
    seldepth = 0;
    check_calls_since_report = 0;
    search_start_tick = clock_ms();
}

bool waits_for_release() {
    return engine_control.limits.ponder.load() || engine_control.limits.infinite;
}

void send_currmove(const Move* move, int depth) {
    char line[96];
    std::snprintf(line, sizeof line, "info currmove %s currmovenumber %d depth %d seldepth %d", move_to_text(move),
                  board.plies[0].moves_searched, depth, seldepth);
    send_line(line);
}

void send_lowerbound(int score, const Move* move, int depth) {
    char line[192];
    std::snprintf(line, sizeof line, "info score %s lowerbound time %ld depth %d seldepth %d nodes %" PRIu64 " pv %s",
                  score_text(score).c_str(), static_cast<long>(static_cast<int32_t>(clock_ms() - search_start_tick)),
                  depth, seldepth, node_count(), move_to_text(move));
    send_line(line);
}

// alpha is the bound later root moves must beat; best is the score reported and tested against the
// limits.
struct RootState {
    int alpha;
    int best;
};

// Entry i becomes the best move: it moves to the front with its node count
// and the root's line becomes it followed by ply one's line.
void take_new_best(MoveList& root, int i, int score, int depth, RootState& state) {
    // A swap, not a shift: A B C D with i = 2 becomes C B A D. The displaced move was already
    // searched, so the caller's loop can go on at i + 1.
    Move* move = root.moves[i];
    const int64_t nodes = root.scores[i];
    root.moves[i] = root.moves[0];
    root.scores[i] = root.scores[0];
    root.moves[0] = move;
    root.scores[0] = nodes;

    PlyRecord& top = board.plies[0];
    const PlyRecord& child = board.plies[1];
    top.pv[0] = move;
    // Ply one's line starts at index 1, so its entries keep their index here.
    for (int k = 1; k < child.pv_end; ++k) top.pv[k] = child.pv[k];
    top.pv_end = child.pv_end;

    state.alpha = score;
    if (score > state.best) state.best = score;
    if (depth > 1) send_search_info(state.best, depth);
}

// Finds the move by pointer because take_new_best may have moved it to the front since the caller
// read index i.
void add_root_nodes(MoveList& root, const Move* move, uint64_t nodes) {
    for (int i = 0; i < root.count; ++i) {
        if (root.moves[i] == move) {
            root.scores[i] += static_cast<int64_t>(nodes);
            return;
        }
    }
}

// The first move gets the full window, later ones only beta = alpha + 1 to show whether they beat
// alpha. With alpha 30 the child gets (-31, -30); if it returns -45, v = 45 reaches beta and the
// move is searched again with (-SCORE_INFINITE, -30) for its real score.
void search_root_moves(MoveList& root, int depth, RootState& state) {
    PlyRecord& top = board.plies[0];
    state.alpha = -SCORE_INFINITE;
    int beta = SCORE_INFINITE;
    for (int i = 0; i < root.count; ++i) {
        Move* move = root.moves[i];
        top.moves_searched += 1;
        root_move_start_nodes = node_count();
        top.current_move = move;
        UndoRecord undo;
        make_move(board, root.pinned, move, undo);
        if (clock_ms() - search_start_tick > CURRMOVE_DELAY_MS) send_currmove(move, depth);
        evaluate_position(&board.plies[1].eval);
        // checkers_count now refers to the side that must reply: a checking move keeps the full
        // depth, another loses one ply. At depth 6 that means 6 and 5.
        const int reduction = board.checkers_count ? 0 : 1;
        top.reduction = reduction;

        int v = -search_ply_one(depth - reduction, -beta, -state.alpha);
        if (v > state.alpha && !stopped()) {
            if (v < beta) {
                take_new_best(root, i, v, depth, state);
            } else {
                if (depth > 3) send_lowerbound(v, move, depth);
                v = -search_ply_one(depth - reduction, -SCORE_INFINITE, -state.alpha);
                if (v > state.alpha) {
                    // After a stop the score may still raise best, but the root order and line
                    // stay, so the printed move remains the earlier one.
                    if (stopped()) {
                        if (v > state.best) state.best = v;
                    } else {
                        take_new_best(root, i, v, depth, state);
                    }
                } else {
                    if (v > state.best) state.best = v;
                    if (!stopped() && depth > 1) send_search_info(state.best, depth);
                }
            }
        }
        add_root_nodes(root, move, node_count() - root_move_start_nodes);
        unmake_move(undo);
        beta = state.alpha + 1;
        if (stopped()) break;
    }
}

// The line's depth, node or mate limit, the first of them that is set: whether
// iteration `depth` has reached it. Nothing when the line sets none.
std::optional<bool> search_limit_reached(const SearchLimits& limits, int depth, int best) {
    if (limits.depth > 0) return depth >= limits.depth;
    if (limits.nodes != 0) return node_count() > limits.nodes;
    // A score of MATE_SCORE - 5 gives 6 >> 1 = 3, so a mate limit of 3 is reached and one of 2 is
    // not.
    if (limits.mate > 0) return best > MATE_THRESHOLD && limits.mate >= ((MATE_SCORE + 1 - best) >> 1);
    return std::nullopt;
}

// The "movetime" rule, or the clock's single-move, target and abort rules.
bool time_is_up(const SearchLimits& limits, const MoveList& root) {
    const uint32_t elapsed = clock_ms() - search_start_tick;
    if (limits.movetime > 0) return elapsed >= static_cast<uint32_t>(limits.movetime);
    if (root.count == 1 && elapsed >= static_cast<uint32_t>(single_move_time)) return true;
    // Asked between iterations, so the factors decide whether another one starts: a target_time of
    // 3000 ends the search past 2000 ms, an abort_time of 10000 past 5000 ms.
    if (1.5 * elapsed > static_cast<double>(target_time)) return true;
    return 2.0 * elapsed > static_cast<double>(abort_time);
}

// True when the search is to end after iteration `depth`.
bool search_is_over(const MoveList& root, int depth, int best) {
    const SearchLimits& limits = engine_control.limits;
    if (depth > MAX_SEARCH_PLY) return true;
    // A mate within the finished depth ends the iterations: MATE_SCORE - 7 does so from depth 7
    // on. Standing before the release test, this holds for infinite and ponder searches too.
    if (best > MATE_THRESHOLD && MATE_SCORE - best <= depth) return true;
    if (best < -MATE_THRESHOLD && best + MATE_SCORE <= depth) return true;
    if (stopped()) return true;
    if (waits_for_release()) return false;
    // A depth, node or mate limit alone ignores the clock; a time limit on the
    // same line holds beside it, and whichever is reached first ends the search.
    if (const std::optional<bool> reached = search_limit_reached(limits, depth, best)) {
        if (*reached || !limits.timed) return *reached;
    }
    return time_is_up(limits, root);
}

void send_statistics() {
    const double all = static_cast<double>(search_nodes + quiescence_nodes);
    const double qnodes = all > 0 ? 100.0 * static_cast<double>(quiescence_nodes) / all : 0.0;
    const double hits = hash_probes ? 100.0 * static_cast<double>(hash_hits) / static_cast<double>(hash_probes) : 0.0;
    const double order =
        cutoff_count ? 100.0 * static_cast<double>(first_move_cutoffs) / static_cast<double>(cutoff_count) : 0.0;
    char line[128];
    std::snprintf(line, sizeof line, "info string QNodes = %3.1f%%, Hash Hits = %3.1f%%, Move Order = %3.1f%%", qnodes,
                  hits, order);
    send_line(line);
}

// UCI allows no bestmove in an infinite or ponder search before "stop" or "ponderhit", so a search
// that finished early idles here.
void wait_for_release() {
    while (waits_for_release() && !stopped()) sleep_one_ms();
}

}  // namespace

Move* probe_book_for_search() {
#if TORVANE_WITH_BOOK
    return probe_book();
#else
    return nullptr;
#endif
}

void run_search() {
    if (board.chess960) send_line("info string Playing Chess960 / FRC");
    MoveList root;
    build_root_list(root);
    reset_statistics();
    engine_control.engine_state.store(ENGINE_THINKING);

    if (engine_control.own_book.load() && !engine_control.limits.infinite) {
        if (Move* book_move = probe_book_for_search()) {
            // With the book move as the whole line, send_bestmove prints it without a ponder move.
            board.plies[0].pv[0] = book_move;
            board.plies[0].pv_end = 1;
            send_info_string("Torvane Book Move!");
            while (engine_control.limits.ponder.load() && !stopped()) sleep_one_ms();
            send_bestmove();
            return;
        }
    }

    age_history();
    RootState state{-SCORE_INFINITE, -SCORE_INFINITE};
    for (;;) {
        state.best = -SCORE_INFINITE;
        board.plies[0].moves_searched = 0;
        iteration_depth += 1;
        const int depth = iteration_depth;
        if (root.count > 0 && !stopped()) search_root_moves(root, depth, state);
        // Sorting starts at index 1 so that the best move stays in front and is searched first,
        // with the full window, in the next iteration.
        if (root.count > 1) quick_sort_moves(root, 1, root.count - 1);
        if (search_is_over(root, depth, state.best)) break;
    }

    wait_for_release();
    if (!stopped() && iteration_depth > 1) send_search_info(state.best, iteration_depth);
    send_hashfull_line();
    send_nodes_line();
    send_bestmove();
    if (engine_control.show_statistics.load()) send_statistics();
}
