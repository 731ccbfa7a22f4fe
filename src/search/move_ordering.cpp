/*
 * Ranks moves so that the likeliest refutation is searched first. A set function writes the keys,
 * the caller sets remaining to count, and each pick takes the highest key left, so a node that
 * cuts off early never pays for a full sort. After a cutoff the update functions record killers,
 * countermove and history, which later key setting reads. Moves are shared records compared by
 * pointer, so what one node learns about a move is seen by others.
 */
#include "search/move_ordering.h"

#include "board/legality.h"
#include "board/make_move.h"
#include "board/move_database.h"

#include <cstdint>

namespace {

// Killers of this ply, the countermove, killers of two plies up, history.
int64_t quiet_key(const Move* move, Move* const* killer_slots, Move* const* old_killer_slots,
                  const Move* countermove) {
    // The first match wins: a move that is both a killer and the countermove gets the killer key.
    if (move == killer_slots[0]) return ORDER_KILLER_1;
    if (move == killer_slots[1]) return ORDER_KILLER_2;
    if (countermove && move == countermove) return ORDER_COUNTERMOVE;
    if (old_killer_slots) {
        if (move == old_killer_slots[0]) return ORDER_OLD_KILLER_1;
        if (move == old_killer_slots[1]) return ORDER_OLD_KILLER_2;
    }
    return move->history;
}

// Needs ply 1 or more. The previous move is null after a null move, and then there is no
// countermove.
const Move* countermove_at(int ply) {
    const Move* previous = board.plies[ply - 1].current_move;
    return previous ? previous->countermove : nullptr;
}

void bump_history(Move* move, int32_t depth) {
    const int64_t raised = static_cast<int64_t>(move->history) + static_cast<int64_t>(depth) * depth;
    move->history = raised > INT32_MAX ? INT32_MAX : static_cast<int32_t>(raised);
}

void record_killer(Move** slots, Move* move, int32_t depth) {
    // Returning early for the first killer also withholds its history bonus. A second killer that
    // cuts again swaps places with the first.
    if (move->captured != 0 || move == slots[0]) return;
    slots[1] = slots[0];
    slots[0] = move;
    bump_history(move, depth);
}

}  // namespace

void set_search_keys(MoveList& list, int ply, bool in_check) {
    const PlyRecord& here = board.plies[ply];
    const PlyRecord* two_up = ply >= 2 ? &board.plies[ply - 2] : nullptr;
    Move* const* killer_slots = in_check ? here.evasion_killers : here.killers;
    Move* const* old_slots = two_up ? (in_check ? two_up->evasion_killers : two_up->killers) : nullptr;
    const Move* countermove = in_check ? nullptr : countermove_at(ply);
    for (int i = list.count - 1; i >= 0; --i) {
        const Move* move = list.moves[i];
        // Tested before captures, so a capturing hash move gets the hash key; a null
        // try_first_move matches nothing.
        if (move == list.try_first_move) {
            list.scores[i] = ORDER_HASH_MOVE;
        } else if (move->captured != 0) {
            list.scores[i] = ORDER_CAPTURE_BASE + move->capture_score;
        } else {
            list.scores[i] = quiet_key(move, killer_slots, old_slots, countermove);
        }
    }
}

void set_quiet_keys(MoveList& list, int first, int ply) {
    const PlyRecord& here = board.plies[ply];
    const PlyRecord* two_up = ply >= 2 ? &board.plies[ply - 2] : nullptr;
    const Move* countermove = countermove_at(ply);
    for (int i = list.count - 1; i >= first; --i) {
        list.scores[i] = quiet_key(list.moves[i], here.killers, two_up ? two_up->killers : nullptr, countermove);
    }
}

void set_evasion_keys(MoveList& list, int ply) {
    const PlyRecord& here = board.plies[ply];
    const PlyRecord* two_up = ply >= 2 ? &board.plies[ply - 2] : nullptr;
    for (int i = list.count - 1; i >= 0; --i) {
        const Move* move = list.moves[i];
        list.scores[i] = move->captured != 0
                             ? ORDER_CAPTURE_BASE + move->capture_score
                             : quiet_key(move, here.evasion_killers, two_up ? two_up->evasion_killers : nullptr,
                                         nullptr);
    }
}

void set_capture_keys(MoveList& list) {
    for (int i = 0; i < list.count; ++i) list.scores[i] = list.moves[i]->capture_score;
}

// Scanning down from the last entry with a strict comparison is what settles ties. Keys 9, 5, 7
// yield 9 and leave 7, 5; the taken move is no longer among the remaining entries, so the list
// serves for one pass.
Move* select_best_entry(MoveList& list, int64_t* key) {
    const int last = list.remaining - 1;
    int best = last;
    for (int i = last - 1; i >= 0; --i) {
        if (list.scores[i] > list.scores[best]) best = i;
    }
    Move* chosen = list.moves[best];
    if (key) *key = list.scores[best];
    list.moves[best] = list.moves[last];
    list.scores[best] = list.scores[last];
    list.remaining = last;
    return chosen;
}

// Returns 1 with the move made on the board, so the caller must unmake it with undo before the
// next call. The deferred list must start empty and be passed again on each call. A move that
// make_move turns down is skipped.
int pick_next_move(MoveList& list, MoveList& deferred, UndoRecord& undo) {
    while (list.remaining > 0) {
        int64_t key = 0;
        Move* move = select_best_entry(list, &key);
        if (move->captured != 0 && move != list.try_first_move && !see_not_losing(board, move)) {
            append_move(deferred, move);
            deferred.scores[deferred.count - 1] = key;
            deferred.remaining = deferred.count;
            continue;
        }
        list.picked_move = move;
        list.picked_in_order = 1;
        if (make_move(board, list.pinned, move, undo)) return 1;
    }
    while (deferred.remaining > 0) {
        Move* move = select_best_entry(deferred);
        // Tells the search that this is a postponed losing capture, which it reduces like a late
        // move.
        list.picked_in_order = 0;
        list.picked_move = move;
        if (make_move(board, list.pinned, move, undo)) return 1;
    }
    return 0;
}

void update_killers(PlyRecord& ply_record, int32_t depth) {
    Move* move = ply_record.current_move;
    record_killer(ply_record.killers, move, depth);
    // Captures are recorded here too, unlike killers; after a null move there is no move to attach
    // a countermove to.
    if (ply_record.prev && ply_record.prev->current_move) ply_record.prev->current_move->countermove = move;
}

void update_evasion_killers(PlyRecord& ply_record, int32_t depth) {
    record_killer(ply_record.evasion_killers, ply_record.current_move, depth);
}

void age_history() {
    // Old scores shrink but still count a little: 100 becomes 6.
    for (Move& move : move_database) move.history /= 16;
}

void clear_move_history() {
    for (Move& move : move_database) {
        move.history = 0;
        move.countermove = nullptr;
    }
}

// Splits around the mean of the two outer keys, recurses into the left part and loops on the
// right. Keys 3, 9, 5 give pivot 4, and the first swap puts 5 in front and 3 last. Equal keys may
// change order.
void quick_sort_moves(MoveList& list, int32_t first, int32_t last) {
    for (;;) {
        const int64_t pivot = (list.scores[first] + list.scores[last]) >> 1;
        int32_t i = first;
        int32_t j = last;
        while (i < j) {
            while (list.scores[i] > pivot && i < last) ++i;
            while (list.scores[j] < pivot && j > first) --j;
            if (j < i) break;
            Move* move = list.moves[i];
            list.moves[i] = list.moves[j];
            list.moves[j] = move;
            const int64_t score = list.scores[i];
            list.scores[i] = list.scores[j];
            list.scores[j] = score;
            ++i;
            --j;
        }
        if (first < j) quick_sort_moves(list, first, j);
        if (i >= last) return;
        first = i;
    }
}
