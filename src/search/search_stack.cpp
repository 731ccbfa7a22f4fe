/*
 * Holds the counters shared by the search layers and the output, and prepares the per-ply stack
 * with empty lines and no killers.
 */
#include "search/search_stack.h"

#include "board/position.h"

uint64_t search_nodes;
uint64_t quiescence_nodes;
int32_t seldepth;
int32_t iteration_depth;
uint32_t cutoff_count;
uint32_t first_move_cutoffs;
uint32_t search_start_tick;
uint64_t root_move_start_nodes;

void link_ply_records() {
    for (int p = 0; p < PLY_RECORD_COUNT; ++p) {
        PlyRecord& ply = board.plies[p];
        ply.prev = p == 0 ? nullptr : &board.plies[p - 1];
        ply.next = board.plies + p + 1;
        ply.pv_end = 0;
        ply.killers[0] = ply.killers[1] = nullptr;
        ply.evasion_killers[0] = ply.evasion_killers[1] = nullptr;
        EvalRecord& eval = ply.eval;
        // These pointers lead into the record's own attacks array, so a plain copy of the record
        // would still refer to the source.
        eval.all_attacks[0] = &eval.attacks[0];
        eval.all_attacks[1] = &eval.attacks[8];
        eval.mg = eval.eg = 0;
        eval.king_zone[0] = eval.king_zone[1] = 0;
        eval.king_attackers[0] = eval.king_attackers[1] = 0;
        eval.king_attack_weight[0] = eval.king_attack_weight[1] = 0;
    }
}
