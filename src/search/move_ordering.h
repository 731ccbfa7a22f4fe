// Ordering keys, the move picker with deferred losing captures, killer,
// countermove and history updates, and the root list's sort.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"

inline constexpr int64_t ORDER_HASH_MOVE = 0x3fffffff;
inline constexpr int64_t ORDER_CAPTURE_BASE = 0x1fffffff;
inline constexpr int64_t ORDER_KILLER_1 = 0x0fffffff;
inline constexpr int64_t ORDER_KILLER_2 = 0x07ffffff;
inline constexpr int64_t ORDER_TRANSPOSITION_BONUS = 0x03ffffff;
inline constexpr int64_t ORDER_COUNTERMOVE = 0x01ffffff;
inline constexpr int64_t ORDER_OLD_KILLER_1 = 0x00ffffff;
inline constexpr int64_t ORDER_OLD_KILLER_2 = 0x007fffff;

// Keys of a main-search list at `ply` (the list's try_first_move is the hash
// move). `in_check` selects the evasion killers and drops the countermove.
void set_search_keys(MoveList& list, int ply, bool in_check);
// Keys of the quiet entries first .. count - 1 of a quiescence list: the
// not-in-check rule without the hash move.
void set_quiet_keys(MoveList& list, int first, int ply);
// Keys of an evasion list in the quiescence layers.
void set_evasion_keys(MoveList& list, int ply);
// Keys of a capture list: capture_score alone.
void set_capture_keys(MoveList& list);

// Takes the entry with the highest key among the first `remaining` entries
// (ties go to the highest index), moves the last remaining entry into its
// slot and shrinks `remaining`. The list must not be used up.
Move* select_best_entry(MoveList& list, int64_t* key = nullptr);

// Makes the next move of the list, deferring captures that lose material to
// the end; 0 when both lists are used up.
int pick_next_move(MoveList& list, MoveList& deferred, UndoRecord& undo);

// History bonuses saturate at the 32-bit maximum instead of wrapping round.
void update_killers(PlyRecord& ply_record, int32_t depth);
void update_evasion_killers(PlyRecord& ply_record, int32_t depth);

void age_history();
// The new-game part of ordering: history 0 and no countermove in every record.
void clear_move_history();

// Sorts entries first .. last of the list by key, highest first.
void quick_sort_moves(MoveList& list, int32_t first, int32_t last);
