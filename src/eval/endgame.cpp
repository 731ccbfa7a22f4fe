/*
 * Scores the global position for the side to move, with special evaluators for a fixed set of
 * material combinations and the full evaluation for the rest. A table indexed by the low bits of
 * the material key leads to the evaluator; it is built once from the signature list, and until
 * then every position gets the full evaluation. Most evaluators work out a score from White's view
 * and turn it for the side to move as they store it. Evaluators for uneven material come in pairs,
 * one for each colour.
 */
#include "eval/endgame.h"

#include <algorithm>
#include <bit>

#include "board/geometry.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/eval_record.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"
#include "search/hash_table.h"
#include "uci/control.h"

EndgameEntry endgame_table[ENDGAME_TABLE_CAPACITY];
uint64_t endgame_mask;

namespace {

int lowest(uint64_t set) { return std::countr_zero(set); }

// 1 with White to move, -1 with Black. The same factor converts in both directions between White's
// view and the mover's.
int side_sign(const Board* board) { return 1 - 2 * board->side_to_move; }

// A white view of 400 is stored as -400 when Black is to move.
void store_white_view(Board* board, EvalRecord* record, int32_t white_view) {
    record->score = white_view * side_sign(board);
}

uint64_t pieces(const Board* board, int colour, int type) { return board->side_pieces[colour][type]; }

int d(int a, int b) { return square_distance(a, b); }

// White drives the black king to the edge; black the white king.
int32_t white_mates(const Board* board, int32_t base) {
    int wk = board->king_square[WHITE];
    int bk = board->king_square[BLACK];
    // The attacking king is drawn closer: each square between the kings costs White 10, so with
    // base 800 and distance 3 the score is 770 plus the edge value.
    return mate_edge_table[bk] - 10 * d(wk, bk) + base;
}

int32_t black_mates(const Board* board, int32_t base) {
    int wk = board->king_square[WHITE];
    int bk = board->king_square[BLACK];
    // The negative of white_mates with the kings' roles exchanged, so both colours are scored
    // alike.
    return -base - mate_edge_table[wk] + 10 * d(wk, bk);
}

// The full evaluation from white's view.
int32_t full_white_view(Board* board, EvalRecord* record) {
    // evaluate_full answers for the side to move, so the sign is undone here before a caller
    // clamps the value.
    return evaluate_full(board, record) * side_sign(board);
}

int piece_type_of_letter(char letter) {
    switch (letter) {
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'P': return PAWN;
    default: return 0;
    }
}

uint64_t side_material_key(const char* letters, int colour) {
    int counts[7] = {};
    // A letter that is not a piece falls into counts[0], which the key loop does not read.
    for (const char* p = letters; *p; ++p) ++counts[piece_type_of_letter(*p)];
    uint64_t key = 0;
    for (int type = KNIGHT; type <= PAWN; ++type)
        for (int n = 1; n <= counts[type]; ++n) key ^= material_key_term(make_piece(colour, type), n);
    return key;
}

// Tries one table size. The slots are cleared first because an attempt that failed leaves earlier
// entries behind; the first slot wanted twice ends the attempt.
bool insert_all_signatures(uint64_t mask) {
    std::fill(endgame_table, endgame_table + mask + 1, EndgameEntry{});
    for (const EndgameSignature& signature : endgame_signatures) {
        uint64_t key = signature_material_key(signature);
        EndgameEntry& slot = endgame_table[key & mask];
        // The key alone can't show that a slot is taken, since bare kings have key 0; the handler
        // settles it.
        if (slot.key != 0 || slot.handler) return false;
        slot.key = key;
        slot.handler = signature.handler;
    }
    return true;
}

}  // namespace

// Every uneven combination appears a second time with the colours exchanged. The count in the
// header must match the rows: with too few rows the remaining entries would hold null strings,
// which side_material_key would read through.
const EndgameSignature endgame_signatures[ENDGAME_SIGNATURE_COUNT] = {
    {"", "", eval_known_draw},
    {"Q", "", eval_kqk_white},
    {"", "Q", eval_kqk_black},
    {"R", "", eval_krk_white},
    {"", "R", eval_krk_black},
    {"BB", "", eval_kbbk_white},
    {"", "BB", eval_kbbk_black},
    {"BN", "", eval_kbnk_white},
    {"", "BN", eval_kbnk_black},
    {"N", "", eval_known_draw},
    {"", "N", eval_known_draw},
    {"NN", "", eval_known_draw},
    {"", "NN", eval_known_draw},
    {"B", "", eval_known_draw},
    {"", "B", eval_known_draw},
    {"B", "N", eval_known_draw},
    {"N", "B", eval_known_draw},
    {"RN", "", eval_krnk_white},
    {"", "RN", eval_krnk_black},
    {"RB", "", eval_krbk_white},
    {"", "RB", eval_krbk_black},
    {"N", "P", eval_knkp},
    {"P", "N", eval_kpkn},
    {"B", "P", eval_kbkp},
    {"P", "B", eval_kpkb},
    {"B", "R", eval_kbkr},
    {"R", "B", eval_krkb},
    {"N", "R", eval_knkr},
    {"R", "N", eval_krkn},
    {"NN", "N", eval_known_draw},
    {"N", "NN", eval_known_draw},
    {"NN", "NN", eval_known_draw},
    {"NN", "B", eval_known_draw},
    {"B", "NN", eval_known_draw},
    {"RB", "R", eval_krbkr},
    {"RN", "R", eval_krnkr},
    {"R", "RB", eval_krkrb},
    {"R", "RN", eval_krkrn},
    {"P", "", eval_kpk_white},
    {"", "P", eval_kpk_black},
    {"Q", "QB", eval_kqkqb},
    {"Q", "QN", eval_kqkqn},
    {"QB", "Q", eval_kqbkq},
    {"QN", "Q", eval_kqnkq},
    {"BN", "B", eval_kbnkb},
    {"BN", "N", eval_kbnkn},
    {"B", "BN", eval_kbkbn},
    {"N", "BN", eval_knkbn},
};

uint64_t signature_material_key(const EndgameSignature& signature) {
    return side_material_key(signature.white, WHITE) ^ side_material_key(signature.black, BLACK);
}

void init_endgame_table() {
    // Starts with 16 slots and doubles after each collision (masks 15, 31, 63 and so on), up to
    // 2047 at most. Each size is filled from scratch, as a key's slot depends on the mask.
    uint64_t mask = 15;
    while (!insert_all_signatures(mask) && mask + 1 < ENDGAME_TABLE_CAPACITY) mask = 2 * mask + 1;
    endgame_mask = mask;
}

int32_t evaluate_position(EvalRecord* record) {
    const EndgameEntry& slot = endgame_table[board.material_key & endgame_mask];
    // Different material can share the low bits, so the whole key is compared. The handler test is
    // for an empty slot, whose key 0 equals that of bare kings.
    if (slot.key == board.material_key && slot.handler) {
        slot.handler(&board, record);
        return record->score;
    }
    return evaluate_full(&board, record);
}

// Zero is the same from both sides, so no sign is applied.
void eval_known_draw(Board* board, EvalRecord* record) {
    record->score = 0;
    // The next visit of this position then ends at once on the exact entry.
    if (!engine_control.stop_requested.load()) write_hash_entry(board->key, 0, 127, BOUND_EXACT, nullptr);
}

// The bases put the won endings in order before the edge and distance terms: 1200 for a queen,
// 1100 for a rook with a minor piece, 1000 for two bishops and 800 for a lone rook.
void eval_kqk_white(Board* board, EvalRecord* record) { store_white_view(board, record, white_mates(board, 1200)); }
void eval_kqk_black(Board* board, EvalRecord* record) { store_white_view(board, record, black_mates(board, 1200)); }
void eval_krk_white(Board* board, EvalRecord* record) { store_white_view(board, record, white_mates(board, 800)); }
void eval_krk_black(Board* board, EvalRecord* record) { store_white_view(board, record, black_mates(board, 800)); }
void eval_kbbk_white(Board* board, EvalRecord* record) { store_white_view(board, record, white_mates(board, 1000)); }
void eval_kbbk_black(Board* board, EvalRecord* record) { store_white_view(board, record, black_mates(board, 1000)); }
void eval_krnk_white(Board* board, EvalRecord* record) { store_white_view(board, record, white_mates(board, 1100)); }
void eval_krnk_black(Board* board, EvalRecord* record) { store_white_view(board, record, black_mates(board, 1100)); }
void eval_krbk_white(Board* board, EvalRecord* record) { store_white_view(board, record, white_mates(board, 1100)); }
void eval_krbk_black(Board* board, EvalRecord* record) { store_white_view(board, record, black_mates(board, 1100)); }

void eval_kbnk_white(Board* board, EvalRecord* record) {
    uint64_t bishops = pieces(board, WHITE, BISHOP);
    uint64_t knights = pieces(board, WHITE, KNIGHT);
    // lowest returns 64 for an empty set, which would index past the square tables.
    if (!bishops || !knights) {
        record->score = 0;
        return;
    }
    int wk = board->king_square[WHITE];
    int bk = board->king_square[BLACK];
    // Mate can be forced only in a corner of the bishop's colour, so that colour picks the corner
    // table. With the kings 2 apart and the knight 3 from the black king, the score is the table
    // value + 950 - 20 - 15.
    int32_t w = kbnk_corner_table[dark_square_flags[lowest(bishops)]][bk] + 950 - 10 * d(wk, bk) -
                5 * d(bk, lowest(knights));
    store_white_view(board, record, w);
}

void eval_kbnk_black(Board* board, EvalRecord* record) {
    uint64_t bishops = pieces(board, BLACK, BISHOP);
    uint64_t knights = pieces(board, BLACK, KNIGHT);
    if (!bishops || !knights) {
        record->score = 0;
        return;
    }
    int wk = board->king_square[WHITE];
    int bk = board->king_square[BLACK];
    // The corner table is used without mirroring, because the right corners depend on the bishop's
    // square colour and not on who owns it.
    int32_t w = -950 - kbnk_corner_table[dark_square_flags[lowest(bishops)]][wk] + 10 * d(wk, bk) +
                5 * d(wk, lowest(knights));
    store_white_view(board, record, w);
}

// A lone minor piece never wins against a pawn.
void eval_knkp(Board* board, EvalRecord* record) {
    // White has the minor piece, so its view is capped at -10: a full score of 150 becomes -10,
    // while -80 stays.
    store_white_view(board, record, std::min(full_white_view(board, record), -10));
}
void eval_kpkn(Board* board, EvalRecord* record) {
    // White has the pawn here, so its view is at least 10.
    store_white_view(board, record, std::max(full_white_view(board, record), 10));
}
void eval_kbkp(Board* board, EvalRecord* record) {
    store_white_view(board, record, std::min(full_white_view(board, record), -10));
}
void eval_kpkb(Board* board, EvalRecord* record) {
    store_white_view(board, record, std::max(full_white_view(board, record), 10));
}

void eval_knkr(Board* board, EvalRecord* record) {
    uint64_t rooks = pieces(board, BLACK, ROOK);
    if (!rooks) {
        // evaluate_full has to set record->score itself, for evaluate_position reads the result
        // from there after the handler returns.
        evaluate_full(board, record);
        return;
    }
    // The rook's side gains as its rook stands farther from the enemy king: a distance of 5 gives
    // -20 from White's view.
    store_white_view(board, record, -4 * d(board->king_square[WHITE], lowest(rooks)));
}

void eval_krkn(Board* board, EvalRecord* record) {
    uint64_t rooks = pieces(board, WHITE, ROOK);
    if (!rooks) {
        evaluate_full(board, record);
        return;
    }
    store_white_view(board, record, 4 * d(board->king_square[BLACK], lowest(rooks)));
}

// Balanced endings where the extra minor piece gives only a small edge.
void eval_kbkr(Board* board, EvalRecord* record) { store_white_view(board, record, -12); }
// The sign shows who has the stronger pieces, in this and the following evaluators: 12 for White,
// -12 for Black.
void eval_krkb(Board* board, EvalRecord* record) { store_white_view(board, record, 12); }
void eval_krbkr(Board* board, EvalRecord* record) { store_white_view(board, record, 12); }
void eval_krnkr(Board* board, EvalRecord* record) { store_white_view(board, record, 12); }
void eval_krkrb(Board* board, EvalRecord* record) { store_white_view(board, record, -12); }
void eval_krkrn(Board* board, EvalRecord* record) { store_white_view(board, record, -12); }
void eval_kqkqb(Board* board, EvalRecord* record) { store_white_view(board, record, -12); }
void eval_kqkqn(Board* board, EvalRecord* record) { store_white_view(board, record, -12); }
void eval_kqbkq(Board* board, EvalRecord* record) { store_white_view(board, record, 12); }
void eval_kqnkq(Board* board, EvalRecord* record) { store_white_view(board, record, 12); }
void eval_kbnkb(Board* board, EvalRecord* record) { store_white_view(board, record, 12); }
void eval_kbnkn(Board* board, EvalRecord* record) { store_white_view(board, record, 12); }
void eval_kbkbn(Board* board, EvalRecord* record) { store_white_view(board, record, -12); }
void eval_knkbn(Board* board, EvalRecord* record) { store_white_view(board, record, -12); }

// Tries the cases in order: a pawn the black king can't catch, then a rook pawn decided by the
// race to its corner, then the kings' distances to the pawn. Each later case relies on the earlier
// ones having failed.
void eval_kpk_white(Board* board, EvalRecord* record) {
    if (!pieces(board, WHITE, PAWN)) {
        evaluate_full(board, record);
        return;
    }
    int wk = board->king_square[WHITE];
    int bk = board->king_square[BLACK];
    int p = lowest(pieces(board, WHITE, PAWN));
    int r = square_rank(p);
    int f = square_file(p);
    // Worth one king step in the comparisons below, as Black moves first.
    int btm = board->side_to_move == BLACK ? 1 : 0;
    int32_t w;
    if (unstoppable_pawn_masks[1][board->side_to_move][bk] & square_bit(p)) {
        // Grows with the pawn's advance: on the fifth rank, r = 4, it gives 520.
        w = 30 * r + 400;
    } else if (f == 7 || f == 0) {
        int corner = f == 7 ? H8 : A8;
        // A rook pawn is drawn once the defender holds the corner. With Black to move and 4
        // squares away, White's king must be within 3: then a pawn on the fifth rank scores 430,
        // otherwise 0.
        w = d(bk, corner) - btm >= d(wk, corner) ? 20 * r + 350 : 0;
    } else if (d(bk, p) - btm > d(wk, p)) {
        w = 10;
    } else {
        // Here the black king, after its possible step, is no farther from the pawn than White's.
        // So the two distance terms together add at most 10, and that only with Black to move.
        w = piece_square_values[make_piece(WHITE, KING)][1][wk] - piece_square_values[make_piece(BLACK, KING)][1][bk] +
            piece_square_values[make_piece(WHITE, PAWN)][1][p] + passed_pawn_values[WHITE][p] - 10 * d(wk, p) +
            10 * d(bk, p);
    }
    store_white_view(board, record, w);
}

// Mirrors eval_kpk_white, with the score still from White's view and the pawn heading for the
// first rank.
void eval_kpk_black(Board* board, EvalRecord* record) {
    if (!pieces(board, BLACK, PAWN)) {
        evaluate_full(board, record);
        return;
    }
    int wk = board->king_square[WHITE];
    int bk = board->king_square[BLACK];
    int p = lowest(pieces(board, BLACK, PAWN));
    int r = square_rank(p);
    int f = square_file(p);
    int wtm = board->side_to_move == WHITE ? 1 : 0;
    int32_t w;
    if (unstoppable_pawn_masks[0][board->side_to_move][wk] & square_bit(p)) {
        // Equals -(30 * (7 - r) + 400), the white formula with the rank mirrored: a pawn on the
        // fourth rank, r = 3, gives -520.
        w = 30 * r - 610;
    } else if (f == 7 || f == 0) {
        int corner = f == 7 ? H1 : A1;
        // Mirrored likewise, as -(20 * (7 - r) + 350): the pawn on the fourth rank gives -430.
        w = d(wk, corner) - wtm >= d(bk, corner) ? 20 * r - 490 : 0;
    } else if (d(wk, p) - wtm > d(bk, p)) {
        w = -10;
    } else {
        w = piece_square_values[make_piece(WHITE, KING)][1][wk] - piece_square_values[make_piece(BLACK, KING)][1][bk] -
            piece_square_values[make_piece(BLACK, PAWN)][1][p] + passed_pawn_values[BLACK][p] + 10 * d(bk, p) -
            10 * d(wk, p);
    }
    store_white_view(board, record, w);
}
