/*
 * Scores a position by recursive alpha-beta search, from the view of the side to move. In
 * search_at, leaves go to quiescence; draws, mate limits, the hash table, the static margin and a
 * null move may then end the node before moves are generated; otherwise the move loop recurses
 * through search_child. The board and ply records are shared by the whole recursion, so each move
 * is unmade before its result is stored under the node's key. The caller must have evaluated the
 * position into this ply's eval first.
 */
#include "search/node_search.h"

#include "board/evasions.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "search/draw_rules.h"
#include "search/hash_table.h"
#include "search/move_ordering.h"
#include "search/quiescence.h"
#include "search/search_constants.h"
#include "search/search_output.h"
#include "search/search_stack.h"
#include "uci/control.h"

namespace {

constexpr int REVERSE_FUTILITY_MARGIN = 50;
constexpr int REVERSE_FUTILITY_MAX_DEPTH = 3;
constexpr int NULL_MOVE_DECREMENT = 4;
constexpr int IID_DECREMENT = 4;
constexpr int DEEP_NODE_DEPTH = 4;  // transposition pass and internal deepening above this
constexpr int NULL_MOVE_MIN_PIECES = 4;
constexpr int LAST_PLY = 127;

bool stopped() { return engine_control.stop_requested.load() != 0; }

// Expected types alternate down a null-window line: below NODE_PV come NODE_PV_CUT, NODE_ALL,
// NODE_CUT, NODE_ALL and so on. A type adjusted from the hash table also has NODE_ALL children.
int child_node_type(int parent_type) {
    if (parent_type == NODE_PV) return NODE_PV_CUT;
    if (parent_type == NODE_ALL) return NODE_CUT;
    return NODE_ALL;
}

// The decrement of a quiet late move (or a deferred losing capture, before its
// extra ply) by the type of the node it is played from.
int late_move_decrement(int node_type, int moves_searched) {
    // The count already includes the current move: at a NODE_CUT node the fourth move gets 2 and
    // the fifth gets 3.
    switch (node_type) {
        case NODE_PV:
        case NODE_PV_CUT: return moves_searched <= 2 ? 1 : 2;
        case NODE_CUT: return moves_searched <= 4 ? 2 : 3;
        case NODE_HASH_CUT: return 4;
        default: return 3;  // NODE_ALL, NODE_HASH_ALL
    }
}

// Pawns are left out of the count because passing misleads in pawn endings, where having to move
// can itself be the disadvantage.
bool has_null_move_material(const Board& position) {
    const int side = position.side_to_move;
    const uint64_t pieces = position.occupied_by[side] & ~position.side_pieces[side][PAWN];
    return __builtin_popcountll(pieces) >= NULL_MOVE_MIN_PIECES;
}

// Rows are indexed by ply from the root, not from the node. At ply 3 with a child pv_end of 6, the
// move goes to slot 3 and slots 4 and 5 come from the child.
void copy_child_pv(PlyRecord& here, int ply, Move* move) {
    const PlyRecord& child = board.plies[ply + 1];
    here.pv[ply] = move;
    for (int i = ply + 1; i < child.pv_end; ++i) here.pv[i] = child.pv[i];
    here.pv_end = child.pv_end;
}

int search_at(int ply, int depth, int alpha, int beta);

// A child of the node at `ply`: the ply-one search recurses into ply 2 the
// same way as every deeper node.
int search_child(int ply, int depth, int alpha, int beta) { return search_at(ply + 1, depth, alpha, beta); }

// Transposition cutoff pass: a child whose table entry already refutes the
// move lets this node cut off without searching; a too-shallow refutation
// only lifts the move's key. Returns true with `value` on a cutoff.
bool transposition_cutoff(MoveList& list, int ply, int depth, int beta, UndoRecord& undo, int& value) {
    for (int i = list.count - 1; i >= 0; --i) {
        Move* move = list.moves[i];
        if (!make_move(board, list.pinned, move, undo)) continue;
        bool known = false;
        int move_value = 0;
        if (ply + 1 == LAST_PLY || is_draw_by_rule(board)) {
            known = true;
        } else if (HashEntry* entry = probe_hash(board.key); entry && entry->bound != BOUND_LOWER) {
            const int child_score = hash_score_at_ply(entry, ply + 1);
            // With beta 50, a child held to at most -80 proves at least 80 here.
            if (child_score <= -beta) {
                // Matches the move loop, where a checking move is not reduced and a first move
                // loses one ply.
                const int needed = board.checkers_count ? depth : depth - 1;
                if (entry->depth >= needed) {
                    known = true;
                    move_value = -child_score;
                } else {
                    list.scores[i] += ORDER_TRANSPOSITION_BONUS;
                }
            }
        }
        unmake_move(undo);
        if (known && move_value >= beta) {
            store_hash(board.key, move_value, ply, depth, BOUND_LOWER, move);
            value = move_value;
            return true;
        }
    }
    list.remaining = list.count;
    return false;
}

int search_at(int ply, int depth, int alpha, int beta) {
    const bool in_check = board.checkers_count != 0;
    // A side in check stays in this search even at depth 0, so its evasions are all generated.
    if (depth <= 0 && !in_check) return quiescence_with_checks(board, ply, depth, alpha, beta);

    search_nodes += 1;
    if ((search_nodes & node_check_mask) == 0) check_time_and_report(ply);

    PlyRecord& here = board.plies[ply];
    if (ply > MAX_SEARCH_PLY || stopped()) {
        here.pv_end = ply;
        return here.eval.score;
    }
    if (is_draw_by_rule(board)) {
        here.pv_end = ply;
        return 0;
    }
    // Mate scores count plies from the root, which limits what a node can return. At ply 4 the
    // best is mate at ply 5, 9999995; the worst is being mated on the spot, -9999996, or, when not
    // in check, at ply 6, -9999994. A window beyond these limits is already decided.
    if (alpha >= MATE_SCORE - ply) return alpha;
    if (beta < ply - (MATE_SCORE - 1)) return beta;
    if (!in_check && beta < ply - (MATE_SCORE - 3)) return beta;

    // Kept because alpha rises in the move loop; the end of the node needs the original to tell an
    // upper bound from an exact score.
    const int entry_alpha = alpha;
    const bool open_window = beta != alpha + 1;
    here.node_type = open_window ? NODE_PV : child_node_type(board.plies[ply - 1].node_type);

    Move* hash_move = nullptr;
    if (HashEntry* entry = probe_hash(board.key)) {
        const int score = hash_score_at_ply(entry, ply);
        const int bound = entry->bound;
        const bool fails_low = (bound == BOUND_UPPER || bound == BOUND_EXACT) && score <= alpha;
        const bool fails_high = (bound == BOUND_LOWER || bound == BOUND_EXACT) && score >= beta;
        if (entry->depth >= depth) {
            if (fails_low || fails_high) {
                entry->age = hash_age;
                return score;
            }
            // An exact score inside the window returns without a search, so the line to report has
            // to be read from the table.
            if (bound == BOUND_EXACT) {
                entry->age = hash_age;
                here.pv_end = ply;
                extend_pv_from_hash(ply);
                return score;
            }
            hash_move = entry->best_move;
        } else {
            // Too shallow to settle the score, the entry still supplies a move and may change the
            // node type, which steers late-move reductions.
            hash_move = entry->best_move;
            if (fails_low) {
                here.node_type = NODE_HASH_ALL;
            } else if (fails_high) {
                here.node_type = NODE_HASH_CUT;
            } else if (bound == BOUND_EXACT && here.node_type == NODE_CUT) {
                here.node_type = NODE_PV_CUT;
            }
        }
    }

    const int static_score = here.eval.score;
    if (depth <= REVERSE_FUTILITY_MAX_DEPTH && here.node_type != NODE_PV && beta >= -MATE_THRESHOLD &&
        beta <= MATE_THRESHOLD && !in_check) {
        // At depth 2 with beta 30 and a static score of 140, v is 40 and ends the node.
        const int v = static_score - REVERSE_FUTILITY_MARGIN * depth;
        if (v >= beta) return v;
    }

    UndoRecord undo;
    if (!in_check && has_null_move_material(board) && static_score >= beta) {
        make_null_move(undo);
        // Keeps the child from looking up or recording a countermove against a pass.
        here.current_move = nullptr;
        evaluate_position(&board.plies[ply + 1].eval);
        const int v = -search_child(ply, depth - NULL_MOVE_DECREMENT, -beta, -beta + 1);
        unmake_null_move(undo);
        if (v >= beta) {
            store_hash(board.key, v, ply, depth, BOUND_LOWER, nullptr);
            return v;
        }
        // Mated after passing under a strongly reduced parent move: hand the
        // parent alpha + 1 so that it searches the move again at full depth.
        if (v < -(MATE_THRESHOLD + 1) && board.plies[ply - 1].reduction > 2) return alpha;
    }

    if (open_window && !hash_move && depth > DEEP_NODE_DEPTH && !stopped()) {
        const int v = search_at(ply, depth - IID_DECREMENT, alpha, beta);
        // A fail low stores no move, so the window is opened downwards to obtain one.
        if (v <= alpha) search_at(ply, depth - IID_DECREMENT, -SCORE_INFINITE, beta);
        // Internal deepening hands over its move through the table; the entry may be absent, since
        // a score of 0 is not stored.
        const HashEntry* entry = probe_hash(board.key);
        hash_move = entry ? entry->best_move : nullptr;
    }

    MoveList list;
    if (in_check) {
        generate_evasions(board, list);
        if (list.count == 0) {
            here.pv_end = ply;
            return ply - MATE_SCORE;
        }
    } else {
        generate_moves(list);
    }
    list.try_first_move = hash_move;
    set_search_keys(list, ply, in_check);
    list.remaining = list.count;

    if (depth > DEEP_NODE_DEPTH && !stopped()) {
        int value = 0;
        if (transposition_cutoff(list, ply, depth, beta, undo, value)) return value;
    }

    // Set after internal deepening, which counts in this same ply record.
    here.moves_searched = 0;
    if (stopped()) {
        here.pv_end = ply;
        return 0;
    }
    MoveList deferred;
    deferred.count = 0;
    deferred.remaining = 0;
    int best = -MATE_SCORE;
    int bound = beta;
    while (pick_next_move(list, deferred, undo)) {
        Move* move = list.picked_move;
        here.moves_searched += 1;
        here.current_move = move;
        evaluate_position(&board.plies[ply + 1].eval);

        int reduction;
        // A checking move keeps the full depth, which extends the line by a ply.
        if (board.checkers_count) {
            reduction = 0;
        } else if (here.moves_searched == 1 || in_check || (move->captured && list.picked_in_order)) {
            reduction = 1;
        } else {
            reduction = late_move_decrement(here.node_type, here.moves_searched) + (move->captured ? 1 : 0);
        }
        // Read by the child when its own null move meets a mate.
        here.reduction = reduction;

        // The first move gets the full window, later ones only alpha to alpha + 1. With alpha 20,
        // beta 80 and reduction 3, a later move is tried three plies shallower against 20 to 21;
        // if it returns 21 or more, it is searched again at depth - 1 against 20 to 80.
        int v = -search_child(ply, depth - reduction, -bound, -alpha);
        if (v > alpha && reduction > 1) {
            here.reduction = 1;
            v = -search_child(ply, depth - 1, -beta, -alpha);
        } else if (open_window && v > alpha && bound == alpha + 1) {
            v = -search_child(ply, depth - reduction, -beta, -alpha);
        }
        unmake_move(undo);

        if (v >= beta) {
            if (in_check) {
                update_evasion_killers(here, depth);
            } else {
                update_killers(here, depth);
            }
            cutoff_count += 1;
            if (here.moves_searched == 1) first_move_cutoffs += 1;
            store_hash(board.key, v, ply, depth, BOUND_LOWER, move);
            return v;
        }
        if (v > best) {
            best = v;
            if (v > alpha) {
                // Copied now because the next move searched reuses the child's row.
                copy_child_pv(here, ply, move);
                alpha = v;
            }
        }
        bound = alpha + 1;
        if (stopped()) break;
    }

    // No move could be made; mate has already returned from the empty evasion list, so this is
    // stalemate.
    if (here.moves_searched == 0) {
        here.pv_end = ply;
        return 0;
    }
    if (best <= entry_alpha) {
        store_hash(board.key, best, ply, depth, BOUND_UPPER, nullptr);
        return best;
    }
    // Best exceeded the entry alpha, so copy_child_pv has put the best move in this slot.
    store_hash(board.key, best, ply, depth, BOUND_EXACT, here.pv[ply]);
    return best;
}

}  // namespace

int search_node(int ply, int depth, int alpha, int beta) { return search_at(ply, depth, alpha, beta); }

// Ply 1 reads the ply 0 record for the parent's node type and previous move, so that record must
// be filled first.
int search_ply_one(int depth, int alpha, int beta) { return search_at(1, depth, alpha, beta); }
