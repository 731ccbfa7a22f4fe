// The search stack of per-ply records and the search statistics.
#pragma once

#include <cstdint>

#include "eval/eval_record.h"

struct Move;

enum NodeType : int32_t {
    NODE_ALL = 0,
    NODE_HASH_CUT = 1,
    NODE_PV = 2,
    NODE_PV_CUT = 3,
    NODE_HASH_ALL = 4,
    NODE_CUT = 5,
};

constexpr int PV_LENGTH = 128;

struct PlyRecord {
    EvalRecord eval;
    int32_t reduction;
    Move* current_move;  // null while a null move is searched
    Move* killers[2];
    Move* evasion_killers[2];
    int32_t moves_searched;
    int32_t pv_end;
    Move* pv[PV_LENGTH];  // triangular: ply k's line in entries k .. pv_end - 1
    PlyRecord* prev;      // null for ply 0
    PlyRecord* next;      // for the last ply: one past the stack, never followed
    int32_t node_type;    // a NodeType
};

extern uint64_t search_nodes;
extern uint64_t quiescence_nodes;
extern int32_t seldepth;
extern int32_t iteration_depth;
extern uint32_t cutoff_count;
extern uint32_t first_move_cutoffs;
extern uint32_t search_start_tick;
extern uint64_t root_move_start_nodes;

// Links the plies of the global board and prepares each one's EvalRecord.
void link_ply_records();
