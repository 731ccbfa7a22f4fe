/*
 * Computes pawn structure, king shelter and pawn storm terms for a pawn-and-king key and keeps
 * them in a table with one slot per index. evaluate_pawns finds the slot, has compute_pawn_entry
 * overwrite it when the key differs, and copies pawn attacks and king attack seeds into the
 * caller's record. Most sets come from whole-board shifts: the spans ahead of and behind the pawns
 * are built first, and the passed, backward, doubled and outpost sets are derived from them. The
 * mg and eg sums are White minus Black, while the ending score is turned to the side to move.
 */
#include "eval/pawns.h"

#include <algorithm>
#include <bit>

#include "board/bit_loops.h"
#include "board/geometry.h"
#include "board/position.h"
#include "eval/eval_record.h"
#include "eval/eval_tables.h"
#include "uci/control.h"

PawnHashEntry pawn_hash_table[PAWN_HASH_ENTRIES];
// Zero until init_pawn_hash_table sets it, and with a zero mask every lookup would land on slot 0.
uint64_t pawn_hash_mask;

namespace {

constexpr uint64_t FILE_A = 0x0101010101010101ULL;
constexpr uint64_t FILE_H = FILE_A << 7;
constexpr uint64_t FILES_A_TO_C = FILE_A * 0x07;
constexpr uint64_t FILES_F_TO_H = FILE_A * 0xE0;
constexpr uint64_t WHITE_OUTPOST_ZONE = (0x3CULL << 32) | (0x3CULL << 40);  // c5-f5, c6-f6
constexpr uint64_t BLACK_OUTPOST_ZONE = (0x3CULL << 16) | (0x3CULL << 24);  // c3-f3, c4-f4

// The penalties multiply counts. The backward value alone is positive, because its term is taken
// as Black's count minus White's.
constexpr int32_t DOUBLED_PENALTY = -37;
constexpr int32_t DOUBLED_BACKWARD_PENALTY = -10;
constexpr int32_t BACKWARD_PENALTY = 5;
constexpr int32_t WEAK_IN_PAWN_ENDING = -20;
constexpr int32_t SHELTER_DEFECT_SEED = 50;

int count(uint64_t set) { return count_bits(set); }

int pop_lowest(uint64_t& set) {
    int square = std::countr_zero(set);
    set &= set - 1;
    return square;
}

// Six steps are enough because pawns stand on the second to seventh ranks: from the second, six
// steps reach the last rank. The pawn's own square is not included.
uint64_t up_1_to_6(uint64_t b) { return b << 8 | b << 16 | b << 24 | b << 32 | b << 40 | b << 48; }
uint64_t down_1_to_6(uint64_t b) { return b >> 8 | b >> 16 | b >> 24 | b >> 32 | b >> 40 | b >> 48; }

// The squares one file to either side, without wrapping around the board.
uint64_t beside(uint64_t b) { return ((b << 1) & ~FILE_A) | ((b >> 1) & ~FILE_H); }

// Each shift doubles the filled stretch, so three upward steps and three downward ones cover a
// whole file from any square.
uint64_t whole_files(uint64_t b) {
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b;
}

// The rank is counted from the pawn's own side, so both colours share one table. Unmoved pawns
// cost most: one at home and one advanced two ranks give -50 - 30 = -80.
int32_t storm_sum(uint64_t pawns, int colour) {
    int32_t sum = 0;
    while (pawns) {
        int rank = square_rank(pop_lowest(pawns));
        sum += pawn_storm_values[colour == WHITE ? rank : 7 - rank];
    }
    return sum;
}

int32_t pawn_storm(const Board* board) {
    if (board->castling_rights != 0) return 0;
    int white_file = square_file(board->king_square[WHITE]);
    int black_file = square_file(board->king_square[BLACK]);
    uint64_t white_pawns = board->side_pieces[WHITE][PAWN];
    uint64_t black_pawns = board->side_pieces[BLACK][PAWN];
    // A storm counts only with the kings on opposite wings, files a to c against f to h. Each side
    // is rated on the pawns of the wing where the enemy king stands.
    if (white_file >= 5 && black_file <= 2)
        return storm_sum(white_pawns & FILES_A_TO_C, WHITE) - storm_sum(black_pawns & FILES_F_TO_H, BLACK);
    if (white_file <= 2 && black_file >= 5)
        return storm_sum(white_pawns & FILES_F_TO_H, WHITE) - storm_sum(black_pawns & FILES_A_TO_C, BLACK);
    return 0;
}

// The king_shelter_masks sets of one wing of one colour.
struct ShelterSets {
    uint64_t zone;
    uint64_t full;
    uint64_t key_pawn;
    uint64_t enemy_pawn;
};

// Rates the pawn cover of a king inside a wing zone, from that king's own view. Defects also raise
// the seed, which later becomes the starting attack weight against this king; the seed is added
// to, so it must start at zero.
int32_t king_shelter(const Board* board, int colour, int32_t* seed) {
    int king = board->king_square[colour];
    uint64_t own = board->side_pieces[colour][PAWN];
    uint64_t enemy = board->side_pieces[colour ^ 1][PAWN];
    const ShelterSets wings[2][2] = {
        {{king_shelter_masks[12], king_shelter_masks[8], king_shelter_masks[4], king_shelter_masks[2]},
         {king_shelter_masks[13], king_shelter_masks[9], king_shelter_masks[5], king_shelter_masks[3]}},
        {{king_shelter_masks[14], king_shelter_masks[10], king_shelter_masks[6], king_shelter_masks[0]},
         {king_shelter_masks[15], king_shelter_masks[11], king_shelter_masks[7], king_shelter_masks[1]}},
    };
    int32_t shelter = 0;
    for (const ShelterSets& wing : wings[colour]) {
        if (!(wing.zone & square_bit(king))) continue;
        // The bonus needs the whole set. If only the key pawn is still there, neither bonus nor
        // penalty applies; without it the cost is 45, and an enemy pawn on its square set takes
        // another 25, so both defects together give -70 and a seed of 100.
        if ((own & wing.full) == wing.full) {
            shelter += 15;
        } else if (!(own & wing.key_pawn)) {
            shelter -= 45;
            *seed += SHELTER_DEFECT_SEED;
        }
        if (enemy & wing.enemy_pawn) {
            shelter -= 25;
            *seed += SHELTER_DEFECT_SEED;
        }
    }
    return shelter;
}

int32_t pawn_ending_score(const Board* board, const PawnHashEntry& e) {
    int32_t total = 0;
    // Holds the furthest unstoppable pawn as ranks advanced from its own side. A pawn has at least
    // 1, so 0 can mean there is none.
    int best[2] = {0, 0};
    int stm = board->side_to_move;
    for (int c = 0; c < 2; ++c) {
        int s = 1 - 2 * c;
        int own_king = board->king_square[c];
        int enemy_king = board->king_square[c ^ 1];
        int pawn_code = make_piece(c, PAWN);
        total += s * piece_square_values[make_piece(c, KING)][1][own_king];
        // The first index is 1 for White and 0 for Black, the reverse of the colour codes used
        // elsewhere.
        uint64_t outrunning = unstoppable_pawn_masks[c == WHITE ? 1 : 0][stm][enemy_king];
        for (uint64_t passed = e.passed[c]; passed;) {
            int q = pop_lowest(passed);
            // The second test holds when the own king attacks every square left on the pawn's
            // path, as a white king on g7 does for a pawn on h6.
            bool unstoppable = (outrunning & square_bit(q)) ||
                               !(forward_file_masks[c][q] & ~king_attacks[own_king]);
            if (unstoppable) best[c] = std::max(best[c], c == WHITE ? square_rank(q) : 7 - square_rank(q));
            // No sign is applied here because the passed-pawn table is already negative for Black,
            // unlike the piece-square values.
            total += passed_pawn_values[c][q];
        }
        for (uint64_t pawns = board->side_pieces[c][PAWN]; pawns;) {
            int q = pop_lowest(pawns);
            total += s * piece_square_values[pawn_code][1][q];
        }
        // A pawn both doubled and isolated is charged once, since the weak set is a union; passed
        // pawns are exempt.
        total += s * WEAK_IN_PAWN_ENDING * count(e.weak[c] & ~e.passed[c]);
    }
    if (best[0] > 0 || best[1] > 0) {
        bool white_wins;
        if (best[1] == 0) white_wins = true;
        else if (best[0] == 0) white_wins = false;
        // The side to move gains a tempo; a race that ends level goes to the
        // side that moves first, so the rule reads the same for both colours.
        else white_wins = stm == WHITE ? best[0] >= best[1] : best[0] > best[1];
        // Only the winner of the race is paid: a white pawn on the sixth rank has advanced 5, so
        // it adds 400.
        if (white_wins) total += 300 + 20 * best[0];
        else total -= 300 + 20 * best[1];
    }
    return total * (1 - 2 * stm);
}

}  // namespace

void init_pawn_hash_table() {
    // The size value doubles as the mark that set-up is done, so a repeated call returns at once.
    if (engine_control.pawn_hash_mb == 8) return;
    // The table is static storage, all zero until this first and only call;
    // clearing it again would cost start-up the touch of 7 MB of pages.
    pawn_hash_mask = PAWN_HASH_ENTRIES - 1;
    engine_control.pawn_hash_mb = 8;
}

void compute_pawn_entry(const Board* board, PawnHashEntry* entry) {
    PawnHashEntry& e = *entry;
    // Clears whatever the slot held before; the king attack seeds in particular are only added to
    // below.
    e = PawnHashEntry{};
    e.key = board->pawn_king_key;
    const uint64_t pawns[2] = {board->side_pieces[WHITE][PAWN], board->side_pieces[BLACK][PAWN]};
    const uint64_t all_pawns = pawns[0] | pawns[1];
    int32_t mg = 0;
    int32_t eg = 0;

    e.front_span[0] = up_1_to_6(pawns[0]);
    e.front_span[1] = down_1_to_6(pawns[1]);
    e.rear_span[0] = down_1_to_6(pawns[0]);
    e.rear_span[1] = up_1_to_6(pawns[1]);
    // The squares a colour's pawns attack now or could attack by advancing; the passed, backward
    // and outpost tests all rest on it.
    const uint64_t attack_span[2] = {beside(e.front_span[0]), beside(e.front_span[1])};
    e.pawn_attacks[0] = beside(pawns[0] << 8);
    e.pawn_attacks[1] = beside(pawns[1] >> 8);

    for (int c = 0; c < 2; ++c) {
        int enemy = c ^ 1;
        e.pawn_count[c] = count(pawns[c]);
        // Passed means no enemy pawn ahead on the same or a neighbouring file. Removing the own
        // rear span leaves only the front pawn of a doubled pair.
        e.passed[c] = pawns[c] & ~e.front_span[enemy] & ~attack_span[enemy] & ~e.rear_span[c];
        for (uint64_t passed = e.passed[c]; passed;) {
            int q = pop_lowest(passed);
            int32_t v = passed_pawn_values[c][q];
            eg += v;
            // The value is signed by colour. For v = 100 the pawn adds 50 and 100, and a second
            // passed pawn in its connected mask brings that to 70 and 166.
            mg += v / 2;
            if (connected_pawn_masks[q] & e.passed[c]) {
                mg += v / 5;
                eg += (2 * v) / 3;
            }
        }
    }

    // A pawn is backward when its stop square is blocked or held by an enemy
    // pawn and no own pawn beside it can ever come to its support.
    uint64_t white_stops = (pawns[0] << 8) & (all_pawns | e.pawn_attacks[1]) & ~attack_span[0];
    uint64_t black_stops = (pawns[1] >> 8) & (all_pawns | e.pawn_attacks[0]) & ~attack_span[1];
    e.backward[0] = white_stops >> 8;
    e.backward[1] = black_stops << 8;
    int32_t backward_term = BACKWARD_PENALTY * (count(e.backward[1]) - count(e.backward[0]));
    mg += backward_term;
    eg += backward_term;

    for (int c = 0; c < 2; ++c) {
        int s = 1 - 2 * c;
        int enemy = c ^ 1;
        // Marks the pawns with an own pawn ahead on the file, so two on one file count as one
        // doubled pawn and three as two.
        e.doubled[c] = pawns[c] & e.rear_span[c];
        uint64_t doubled_backward = e.doubled[c] & e.backward[c];
        int32_t doubled_term = s * (DOUBLED_PENALTY * count(e.doubled[c]) +
                                    DOUBLED_BACKWARD_PENALTY * count(doubled_backward));
        mg += doubled_term;
        eg += doubled_term;
        // Keeps those with no enemy pawn ahead on the file, where enemy heavy pieces can reach
        // them; the piece evaluation charges for them.
        e.weak_on_half_open[c] = count(doubled_backward & ~e.front_span[enemy]);

        e.isolated[c] = pawns[c] & ~beside(whole_files(pawns[c]));
        e.weak[c] = e.doubled[c] | e.isolated[c];
        // The cap keeps the index inside the nine-entry penalty tables.
        int isolated_count = std::min(count(e.isolated[c]), 8);
        mg += s * isolated_pawn_penalties[0][isolated_count];
        eg += s * isolated_pawn_penalties[1][isolated_count];

        int king_code = make_piece(c, KING);
        int pawn_code = make_piece(c, PAWN);
        mg += s * piece_square_values[king_code][0][board->king_square[c]];
        eg += s * piece_square_values[king_code][1][board->king_square[c]];
        for (uint64_t own = pawns[c]; own;) {
            int q = pop_lowest(own);
            mg += s * piece_square_values[pawn_code][0][q];
            eg += s * piece_square_values[pawn_code][1][q];
        }
    }

    // An outpost is guarded by an own pawn now and lies beyond any square an enemy pawn could
    // attack by advancing.
    e.outposts[0] = e.pawn_attacks[0] & WHITE_OUTPOST_ZONE & ~attack_span[1];
    e.outposts[1] = e.pawn_attacks[1] & BLACK_OUTPOST_ZONE & ~attack_span[0];

    // Pawns with both their spans make complete files, so the open and half-open sets are full
    // file masks. A half-open file for a colour has enemy pawns but none of its own.
    uint64_t white_files = e.front_span[0] | e.rear_span[0] | pawns[0];
    uint64_t black_files = e.front_span[1] | e.rear_span[1] | pawns[1];
    e.open_files = ~(white_files | black_files);
    e.half_open_files[0] = black_files & ~white_files;
    e.half_open_files[1] = white_files & ~black_files;

    mg += pawn_storm(board);
    mg += king_shelter(board, WHITE, &e.king_attack_seed[0]) - king_shelter(board, BLACK, &e.king_attack_seed[1]);

    e.mg = mg;
    e.eg = eg;
    e.pawn_ending_score = pawn_ending_score(board, e);
}

// The returned entry lives in the table and changes when another key takes its slot, so it should
// be used before a further lookup. The record's all_attacks pointers must already be set.
PawnHashEntry* evaluate_pawns(Board* board, EvalRecord* record) {
    // The mask works as a remainder because the entry count is a power of two: the low 15 bits of
    // the key choose the slot, and the full key is then compared.
    PawnHashEntry* entry = &pawn_hash_table[board->pawn_king_key & pawn_hash_mask];
    if (entry->key != board->pawn_king_key) compute_pawn_entry(board, entry);
    record->all_attacks[WHITE][PAWN] = entry->pawn_attacks[WHITE];
    record->all_attacks[BLACK][PAWN] = entry->pawn_attacks[BLACK];
    // These are assignments, so they discard earlier weights; piece attacks have to be added after
    // this call.
    record->king_attack_weight[WHITE] = entry->king_attack_seed[WHITE];
    record->king_attack_weight[BLACK] = entry->king_attack_seed[BLACK];
    return entry;
}
