/*
 * Builds the engine's global tables once at start-up, in an order where each step finds the tables
 * it reads, and releases the hash table at exit.
 */
#include "board/initialise.h"

#include "board/geometry.h"
#include "board/keys.h"
#include "board/move_database.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "eval/eval_tables.h"
#include "eval/pawns.h"
#include "platform/os_layer.h"
#include "search/hash_table.h"
#include "search/search_output.h"
#include "search/search_stack.h"
#include "uci/book.h"
#include "uci/control.h"

void initialise_engine() {
    hash_age = 1;
#if TORVANE_WITH_BOOK
    seed_book_random(seed_random_from_time());
#else
    seed_random_from_time();
#endif
    node_check_mask = NODE_CHECK_MASK_INITIAL;
    engine_control.debug_log.store(0);
    init_piece_square_values();
    // set_position_from_fen does not copy these pointers, so they must be set before the first
    // position is read.
    board.side_pieces[WHITE] = &board.piece_bb[0];
    board.side_pieces[BLACK] = &board.piece_bb[8];
    link_ply_records();
    init_key_tables();
    resize_hash_table(64);
    init_pawn_hash_table();
    init_geometry_tables();
    // The key tables must exist here: the move records carry key deltas.
    build_move_database();
    init_magic_tables();
    // Reads the move records, so it has to follow build_move_database.
    init_piece_reach();
    init_material_keys();
    init_endgame_table();
    // Set last, once the tables are filled.
    engine_control.engine_initialised.store(1);
}

void release_engine_tables() { release_hash_table(); }
