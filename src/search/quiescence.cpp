/*
 * Resolves captures, and in one layer quiet checks, below the main search's horizon until the
 * static score can stand. Both layers share one loop: moves come best key first, and
 * search_made_move plays one, calls the child layer and folds the negated score into a Window. The
 * layer that tries checks hands over to the captures-only layer after a capture, but continues
 * itself after a quiet check or a lone evasion. The caller must have filled this ply's eval record
 * beforehand. The depth argument ends nothing here; it is only counted down, passed on and stored
 * with hash entries.
 */
#include "search/quiescence.h"

#include "board/bit_loops.h"
#include "board/evasions.h"
#include "board/geometry.h"
#include "board/legality.h"
#include "board/make_move.h"
#include "eval/endgame.h"
#include "search/draw_rules.h"
#include "search/hash_table.h"
#include "search/move_ordering.h"
#include "search/search_constants.h"
#include "search/search_stack.h"
#include "uci/control.h"
#include "uci/output.h"

#include <cstdio>

namespace {

using Layer = int (*)(Board&, int, int, int, int);

// The running state of one node's move loop.
struct Window {
    // Alpha as the node received it, before standing pat could raise it. It decides whether the
    // node had a window wider than one point and whether the final score is worth storing.
    int entry_alpha;
    int alpha;
    int beta;
    int bound;  // the child's alpha is -bound: beta for the first move, alpha + 1 after
    int best;
};

bool stopped() { return engine_control.stop_requested.load() != 0; }

int static_score(int ply) { return board.plies[ply].eval.score; }

void copy_child_pv(int ply, Move* move) {
    PlyRecord& here = board.plies[ply];
    // Ply k's line starts at index k, so moves keep their index on the way up. A child whose
    // pv_end is ply + 1 has an empty line and leaves just this move.
    const PlyRecord& child = board.plies[ply + 1];
    here.pv[ply] = move;
    for (int i = ply + 1; i < child.pv_end; ++i) here.pv[i] = child.pv[i];
    here.pv_end = child.pv_end;
}

// Searches the made move with the child layer, takes it back and folds the
// result into the window. Returns the child's negated score.
int search_made_move(Board& position, int ply, int depth, Move* move, const UndoRecord& undo, Layer child,
                     int widen, Window& w) {
    PlyRecord& here = board.plies[ply];
    here.moves_searched += 1;
    here.current_move = move;
    // The child may return its static score at once, so its record has to be filled before the
    // call.
    evaluate_position(&board.plies[ply + 1].eval);
    // The first move gets the full window, later ones only the question whether they beat alpha.
    // With alpha 20 and beta 50 the first child sees (-50, -20) and, if alpha stays 20, the next
    // sees (-21, -20). A widen of 1 turns the latter into (-22, -20).
    int v = -child(position, ply + 1, depth - 1, -(w.bound + widen), -w.alpha);
    // A narrow-window score above alpha is only a bound. In a node entered with a wider window it
    // is searched again up to beta: in the example above, a 35 from the second move would cause
    // this.
    if (v > w.alpha && w.beta != w.entry_alpha + 1 && w.bound == w.alpha + 1) {
        v = -child(position, ply + 1, depth - 1, -w.beta, -w.alpha);
    }
    undo_move(position, undo);
    if (v >= w.beta) return v;
    if (v > w.best) {
        w.best = v;
        if (v > w.alpha) {
            copy_child_pv(ply, move);
            w.alpha = v;
        }
    }
    w.bound = w.alpha + 1;
    return v;
}

// Takes moves best key first and makes them; false when the list is used up.
bool make_next_move(Board& position, MoveList& list, UndoRecord& undo, Move*& move) {
    while (list.remaining > 0) {
        move = select_best_entry(list);
        // A move that make_move refuses is dropped without undo_move, and the next best key is
        // tried.
        if (make_move(position, list.pinned, move, undo)) return true;
    }
    return false;
}

void append_targets(MoveList& list, int from, uint64_t targets, int piece) {
    while (targets) {
        const int to = pop_lowest_square(targets);
        append_move(list, move_lookup[from][to][piece]);
    }
}

}  // namespace

// Works backwards from the enemy king: first the empty squares from which each kind of piece would
// attack it, then the own pieces that can reach them. Only knights are filtered for pins, so the
// other moves still need make_move's verdict.
void append_quiet_checks(const Board& position, MoveList& list) {
    const int side = position.side_to_move;
    const int base = side * BLACK_PIECE;
    const int king = position.king_square[side ^ 1];
    const uint64_t occupied = position.occupied;
    const uint64_t empty = ~occupied;
    const uint64_t* own = position.side_pieces[side];
    const int push = side == WHITE ? 8 : -8;

    const uint64_t pawn_targets = pawn_attackers[side][king] & empty;
    uint64_t targets = pawn_targets;
    while (targets) {
        const int to = pop_lowest_square(targets);
        // Stepping back one push gives the origin: for target 36 a white pawn must stand on 28, a
        // black one on 44.
        const int from = to - push;
        if (from >= 0 && from < 64 && (own[PAWN] & square_bit(from))) {
            append_move(list, move_lookup[from][to][base + PAWN]);
        }
    }
    targets = pawn_targets;
    while (targets) {
        const int to = pop_lowest_square(targets);
        const int middle = to - push;
        const int from = to - 2 * push;
        if (middle < 0 || middle >= 64 || from < 0 || from >= 64) continue;
        const uint64_t middle_bit = square_bit(middle);
        // The skipped square must be empty and on the side's third rank, which puts the origin on
        // the pawn's starting rank: for White, target 28, middle 20, origin 12.
        if ((middle_bit & empty) && (middle_bit & relative_rank_masks[side][2]) && (own[PAWN] & square_bit(from))) {
            append_move(list, move_lookup[from][to][base + PAWN]);
        }
    }

    // A pinned knight can never move without exposing its king. The mask must already belong to
    // this position.
    uint64_t knights = own[KNIGHT] & ~list.pinned;
    while (knights) {
        const int from = pop_lowest_square(knights);
        append_targets(list, from, knight_attacks[from] & knight_attacks[king] & empty, base + KNIGHT);
    }
    const uint64_t rook_lines = rook_attacks(king, occupied) & empty;
    const uint64_t bishop_lines = bishop_attacks(king, occupied) & empty;
    uint64_t rooks = own[ROOK];
    while (rooks) {
        const int from = pop_lowest_square(rooks);
        append_targets(list, from, rook_attacks(from, occupied) & rook_lines, base + ROOK);
    }
    uint64_t bishops = own[BISHOP];
    while (bishops) {
        const int from = pop_lowest_square(bishops);
        append_targets(list, from, bishop_attacks(from, occupied) & bishop_lines, base + BISHOP);
    }
    const uint64_t queen_targets = rook_lines | bishop_lines;
    uint64_t queens = own[QUEEN];
    while (queens) {
        const int from = pop_lowest_square(queens);
        // A queen may arrive along a file and check along a diagonal, or the reverse, so both of
        // her move sets meet the joint targets. The two sets never overlap, so no move is appended
        // twice.
        append_targets(list, from, rook_attacks(from, occupied) & queen_targets, base + QUEEN);
        append_targets(list, from, bishop_attacks(from, occupied) & queen_targets, base + QUEEN);
    }
}

int quiescence_with_checks(Board& position, int ply, int depth, int alpha, int beta) {
    if (ply > MAX_SEARCH_PLY || stopped()) return static_score(ply);
    quiescence_nodes += 1;
    PlyRecord& here = board.plies[ply];
    if (is_draw_by_rule(position)) {
        here.pv_end = ply;
        return 0;
    }
    // No score from here can beat a mate at this ply, nor be worse than being mated on the spot,
    // ply - MATE_SCORE. A window outside that range is answered without searching.
    if (alpha >= MATE_SCORE - ply) return alpha;
    if (beta < ply - (MATE_SCORE - 1)) return beta;

    const int entry_alpha = alpha;
    MoveList list;
    UndoRecord undo;
    Move* move = nullptr;

    if (position.checkers_count) {
        here.moves_searched = 0;
        generate_evasions(position, list);
        if (list.count == 0) {
            here.pv_end = ply;
            return ply - MATE_SCORE;
        }
        Layer child = quiescence;
        // A lone evasion is forced, so the layer that tries checks goes on behind it, and a single
        // entry needs no ordering key.
        if (list.count == 1) {
            child = quiescence_with_checks;
        } else {
            set_evasion_keys(list, ply);
        }
        list.remaining = list.count;
        Window w{entry_alpha, alpha, beta, beta, -MATE_SCORE};
        while (make_next_move(position, list, undo, move)) {
            const int v = search_made_move(position, ply, depth, move, undo, child, 0, w);
            if (v >= beta) {
                update_evasion_killers(here, 0);
                store_hash(position.key, v, ply, depth, BOUND_LOWER, move);
                return v;
            }
        }
        if (w.best > entry_alpha) {
            store_hash(position.key, w.best, ply, depth, BOUND_EXACT, here.pv_end > ply ? here.pv[ply] : nullptr);
        }
        return w.best;
    }

    // A side not in check can be mated two plies later at the earliest, scoring ply + 2 -
    // MATE_SCORE. A beta no higher than that is already met.
    if (beta < ply - (MATE_SCORE - 3)) return beta;
    here.moves_searched = 0;
    const int stand_pat = static_score(ply);
    if (stand_pat >= beta) return stand_pat;
    // The side may decline every capture, so the static score serves as a lower bound. An empty
    // line is marked by pv_end == ply.
    if (stand_pat > alpha) {
        here.pv_end = ply;
        alpha = stand_pat;
    }
    Window w{entry_alpha, alpha, beta, beta, stand_pat};

    generate_captures(position, list);
    set_capture_keys(list);
    list.remaining = list.count;
    while (make_next_move(position, list, undo, move)) {
        const int v = search_made_move(position, ply, depth, move, undo, quiescence, 0, w);
        if (v >= beta) return v;
    }

    // The captures were all searched above: the check phase takes only the
    // quiet checks, written over the spent capture entries.
    list.count = 0;
    append_quiet_checks(position, list);
    set_quiet_keys(list, 0, ply);
    list.remaining = list.count;
    while (make_next_move(position, list, undo, move)) {
        const int v = search_made_move(position, ply, depth, move, undo, quiescence_with_checks, 0, w);
        if (v >= beta) {
            store_hash(position.key, v, ply, depth, BOUND_LOWER, move);
            update_killers(here, 0);
            return v;
        }
    }

    // Standing pat can be enough: with entry_alpha 10, beta 60 and a static score of 30 that no
    // move beats, 30 is stored as exact with a null move. A node that does not beat entry_alpha
    // stores nothing.
    if (w.best > entry_alpha) {
        store_hash(position.key, w.best, ply, depth, BOUND_EXACT, here.pv_end > ply ? here.pv[ply] : nullptr);
    }
    return w.best;
}

int quiescence(Board& position, int ply, int depth, int alpha, int beta) {
    if (ply > MAX_SEARCH_PLY || stopped()) return static_score(ply);
    quiescence_nodes += 1;
    if (ply > seldepth) {
        seldepth = ply;
        char line[64];
        std::snprintf(line, sizeof line, "info depth %d seldepth %d", iteration_depth, ply);
        send_line(line);
    }
    if (alpha >= MATE_SCORE - ply) return alpha;
    if (beta < ply - (MATE_SCORE - 1)) return beta;

    PlyRecord& here = board.plies[ply];
    here.moves_searched = 0;
    const int entry_alpha = alpha;
    MoveList list;
    UndoRecord undo;
    Move* move = nullptr;

    if (position.checkers_count) {
        generate_evasions(position, list);
        if (list.count == 0) {
            here.pv_end = ply;
            return ply - MATE_SCORE;
        }
        set_evasion_keys(list, ply);
        list.remaining = list.count;
        Window w{entry_alpha, alpha, beta, beta, -MATE_SCORE};
        while (make_next_move(position, list, undo, move)) {
            const int v = search_made_move(position, ply, depth, move, undo, quiescence, 1, w);
            if (v >= beta) {
                update_evasion_killers(here, 0);
                return v;
            }
        }
        return w.best;
    }

    const int stand_pat = static_score(ply);
    if (stand_pat >= beta) return stand_pat;
    if (stand_pat > alpha) {
        here.pv_end = ply;
        alpha = stand_pat;
    }
    Window w{entry_alpha, alpha, beta, beta, stand_pat};
    generate_captures(position, list);
    set_capture_keys(list);
    list.remaining = list.count;
    while (list.remaining > 0) {
        move = select_best_entry(list);
        // Captures that fail the exchange test are skipped before they are made;
        // quiescence_with_checks searches its captures without this filter.
        if (!see_not_losing(position, move)) continue;
        if (!make_move(position, list.pinned, move, undo)) continue;
        const int v = search_made_move(position, ply, depth, move, undo, quiescence, 0, w);
        if (v >= beta) return v;
    }
    return w.best;
}
