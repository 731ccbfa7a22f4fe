/*
 * Sums middlegame and endgame terms as White minus Black, blends them by the material left and
 * turns the result to the side to move. Pawn and king terms come from the cached pawn entry; each
 * colour's pieces then add theirs in a SideTerms, which gets its sign only when joined to the
 * totals. The shared EvalRecord carries attack sets and king-pressure counters between steps, so
 * order matters: pawn lookup first, then both colours' pieces, then passed pawns and king danger.
 * A position with only pawns and kings skips the piece work and returns the pawn entry's ending
 * score.
 */
#include "eval/evaluate.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "board/bit_loops.h"
#include "board/geometry.h"
#include "board/position.h"
#include "eval/eval_record.h"
#include "eval/eval_tables.h"
#include "eval/pawns.h"

namespace {

// These weights are per zone square hit, not per piece: a queen reaching three squares of the zone
// adds 240.
constexpr int32_t ROOK_ZONE_WEIGHT = 40;
constexpr int32_t QUEEN_ZONE_WEIGHT = 80;
constexpr int32_t MINOR_ZONE_WEIGHT = 20;

int count(uint64_t set) { return count_bits(set); }

// The set must not be empty, since countr_zero would then give 64, which is no square; the loops
// here test the set first.
int pop_lowest(uint64_t& set) {
    int square = std::countr_zero(set);
    set &= set - 1;
    return square;
}

// Chebyshev distances, looked up rather than computed at every node.
struct DistanceTable {
    uint8_t d[64][64];
};

// Evaluated at compile time, so nothing has to fill the table at start-up. The larger of the two
// gaps is the number of king moves: a1 to c6 is 2 files and 5 ranks apart, so 5.
constexpr DistanceTable make_distance_table() {
    DistanceTable t{};
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            int files = square_file(a) - square_file(b);
            int ranks = square_rank(a) - square_rank(b);
            files = files < 0 ? -files : files;
            ranks = ranks < 0 ? -ranks : ranks;
            t.d[a][b] = static_cast<uint8_t>(files > ranks ? files : ranks);
        }
    return t;
}

constexpr DistanceTable distances = make_distance_table();

// The running sums and context of one colour's piece terms.
struct SideTerms {
    int colour;
    uint64_t zone;  // the enemy king's zone
    // Both sums are from this colour's own view, so a gain is positive for Black too;
    // evaluate_full applies the sign once at the end.
    int32_t mg = 0;
    int32_t eg = 0;
};

// The counters are indexed by the colour of the king under attack, not of the attacker. A piece
// counts as one attacker however many zone squares it meets, while the weight grows with each
// square: a rook meeting two adds 1 attacker and 80 weight.
void hit_zone(EvalRecord* record, int enemy, uint64_t zone, uint64_t counted, int32_t weight) {
    uint64_t met = counted & zone;
    if (!met) return;
    record->king_attackers[enemy] += 1;
    record->king_attack_weight[enemy] += weight * count(met);
}

void add_piece_square(SideTerms& t, int code, int square) {
    t.mg += piece_square_values[code][0][square];
    t.eg += piece_square_values[code][1][square];
}

void rook_terms(const Board* board, EvalRecord* record, const PawnHashEntry* entry, SideTerms& t) {
    int c = t.colour;
    int enemy = c ^ 1;
    int code = make_piece(c, ROOK);
    uint64_t rooks = board->side_pieces[c][ROOK];
    uint64_t* attacks = &record->attacks[code];
    *attacks = 0;
    // The attack set is cleared before this exit, so a colour without rooks leaves nothing from an
    // earlier position in the union built later.
    if (!rooks) return;
    // A flat bonus for at least one rook on the seventh while the enemy king stands on its back
    // rank; a second rook there adds nothing.
    if ((rooks & relative_rank_masks[c][6]) &&
        (square_bit(board->king_square[enemy]) & relative_rank_masks[c][7])) {
        t.mg += 10;
        t.eg += 10;
    }
    // Each file bonus is given once per colour and scales with its own pawn count: with 6 pawns,
    // an open file gives 12 and a half-open one 6.
    if (rooks & entry->open_files) t.mg += 2 * entry->pawn_count[c];
    if (rooks & entry->half_open_files[c]) t.mg += entry->pawn_count[c];
    uint64_t heavy = rooks | board->side_pieces[c][QUEEN];
    // Own rooks and queens are taken out of the occupancy, so doubled heavy pieces see through
    // each other and the attack set includes the squares behind.
    uint64_t occupancy = board->occupied & ~heavy;
    uint64_t blocked = board->occupied_by[c] & ~heavy;
    for (uint64_t set = rooks; set;) {
        int q = pop_lowest(set);
        uint64_t a = rook_attacks(q, occupancy);
        *attacks |= a;
        // Squares of own lighter pieces are dropped, but those of own heavy pieces still count.
        // Rank and file counts stay within 0 to 7, the bounds of the mobility tables.
        uint64_t counted = a & ~blocked;
        int on_rank = count(counted & rank_mask_by_square[q]);
        int on_file = count(counted & file_mask_by_square[q]);
        t.mg += rook_rank_mobility_mg[on_rank] + rook_file_mobility_mg[on_file];
        t.eg += rook_rank_mobility_eg[on_rank] + rook_file_mobility_eg[on_file];
        hit_zone(record, enemy, t.zone, counted, ROOK_ZONE_WEIGHT);
        add_piece_square(t, code, q);
    }
}

void queen_terms(const Board* board, EvalRecord* record, SideTerms& t) {
    int c = t.colour;
    int code = make_piece(c, QUEEN);
    uint64_t* attacks = &record->attacks[code];
    *attacks = 0;
    uint64_t queens = board->side_pieces[c][QUEEN];
    if (!queens) return;
    // The queen looks through own bishops as well as rooks and queens, along both straight and
    // diagonal lines.
    uint64_t sliders = board->side_pieces[c][ROOK] | queens | board->side_pieces[c][BISHOP];
    uint64_t occupancy = board->occupied & ~sliders;
    uint64_t allowed = ~(board->occupied_by[c] & ~sliders);
    for (uint64_t set = queens; set;) {
        int q = pop_lowest(set);
        uint64_t straight = rook_attacks(q, occupancy);
        uint64_t diagonal = bishop_attacks(q, occupancy);
        *attacks |= straight | diagonal;
        // Mobility is one middlegame point per square on the file and diagonals; moves along the
        // rank are left out here but still count against the king zone below.
        t.mg += count(allowed & ((straight & file_mask_by_square[q]) | diagonal));
        hit_zone(record, c ^ 1, t.zone, allowed & (straight | diagonal), QUEEN_ZONE_WEIGHT);
        add_piece_square(t, code, q);
    }
}

// Gives back part of the doubled-pawn penalty from the pawn entry when heavy pieces can use the
// files, and takes more for weak pawns with no enemy pawn ahead. With two heavy pieces, one
// doubled pawn regains 24, or loses 11 in the middlegame if it is also weak (24 - 35).
void doubled_with_heavy_terms(const Board* board, const PawnHashEntry* entry, SideTerms& t) {
    int c = t.colour;
    int d = count(entry->doubled[c]);
    if (d == 0) return;
    int n = count(board->side_pieces[c][ROOK] | board->side_pieces[c][QUEEN]);
    int w = entry->weak_on_half_open[c];
    if (n == 1) {
        t.mg += 12 * d - 30 * w;
        t.eg += 12 * d - 25 * w;
    } else if (n == 2) {
        t.mg += 24 * d - 35 * w;
        t.eg += 24 * d - 30 * w;
    } else if (n >= 3 && n <= 5) {
        t.mg += 30 * d - 40 * w;
        t.eg += 30 * d - 35 * w;
    }
}

void bishop_terms(const Board* board, EvalRecord* record, SideTerms& t) {
    int c = t.colour;
    int code = make_piece(c, BISHOP);
    uint64_t* attacks = &record->attacks[code];
    *attacks = 0;
    uint64_t bishops = board->side_pieces[c][BISHOP];
    if (!bishops) return;
    // Clearing the lowest bit leaves something only when there are two or more bishops; their
    // square colours are not compared.
    if (bishops & (bishops - 1)) {
        t.mg += 25;
        t.eg += 65;
    }
    uint64_t own_pawns = board->side_pieces[c][PAWN];
    // Own pieces other than pawns do not block, so a bishop is not marked down for pieces that can
    // move away. At most 13 squares can be reached, the last index of the mobility tables.
    uint64_t occupancy = own_pawns | board->occupied_by[c ^ 1];
    for (uint64_t set = bishops; set;) {
        int q = pop_lowest(set);
        uint64_t a = bishop_attacks(q, occupancy);
        *attacks |= a;
        uint64_t counted = a & ~own_pawns;
        int n = count(counted);
        t.mg += bishop_mobility_mg[n];
        t.eg += bishop_mobility_eg[n];
        hit_zone(record, c ^ 1, t.zone, counted, MINOR_ZONE_WEIGHT);
        add_piece_square(t, code, q);
    }
}

void knight_terms(const Board* board, EvalRecord* record, const PawnHashEntry* entry, SideTerms& t) {
    int c = t.colour;
    int enemy = c ^ 1;
    int code = make_piece(c, KNIGHT);
    uint64_t* attacks = &record->attacks[code];
    *attacks = 0;
    uint64_t knights = board->side_pieces[c][KNIGHT];
    if (!knights) return;
    int enemy_king = board->king_square[enemy];
    uint64_t enemy_knights = board->side_pieces[enemy][KNIGHT];
    uint64_t enemy_bishops = board->side_pieces[enemy][BISHOP];
    // Outposts come from the pawn entry. The distance to the enemy king is taken off the bonus, so
    // an unchallenged knight 3 squares away gets 22 in the middlegame; the loop below takes off
    // twice the distance again for each knight.
    for (uint64_t set = knights & entry->outposts[c]; set;) {
        int q = pop_lowest(set);
        int d = distances.d[q][enemy_king];
        // Safe when no enemy minor piece can ever contest the square.
        bool unchallenged = !enemy_knights && !(enemy_bishops & square_colour_masks[dark_square_flags[q]]);
        t.mg += (unchallenged ? 25 : 15) - d;
        t.eg += unchallenged ? 10 : 8;
    }
    // Reads the enemy pawn attacks that evaluate_pawns put into the record, so that call must come
    // before this one.
    uint64_t free_squares = ~board->occupied_by[c] & ~record->attacks[make_piece(enemy, PAWN)];
    for (uint64_t set = knights; set;) {
        int q = pop_lowest(set);
        t.mg -= 2 * distances.d[q][enemy_king];
        uint64_t a = knight_attacks[q];
        *attacks |= a;
        // Knight protection is mutual, so two knights guarding each other both earn this, 20 and
        // 30 in total.
        if (a & knights) {
            t.mg += 10;
            t.eg += 15;
        }
        hit_zone(record, enemy, t.zone, a, MINOR_ZONE_WEIGHT);
        int n = count(a & free_squares);
        t.mg += knight_mobility_mg[n];
        t.eg += knight_mobility_eg[n];
        add_piece_square(t, code, q);
    }
}

// Adds to the base value already in the pawn entry what depends on the pieces. The table values
// carry their colour's sign, so fractions of v are added directly and only the rook bonus needs s.
// Both colours' attack unions must be complete before this runs.
void passed_pawn_terms(const Board* board, const EvalRecord* record, const PawnHashEntry* entry,
                       int32_t& mg, int32_t& eg) {
    for (int c = 0; c < 2; ++c) {
        int enemy = c ^ 1;
        int s = 1 - 2 * c;
        int own_king = board->king_square[c];
        int enemy_king = board->king_square[enemy];
        uint64_t own_rooks = board->side_pieces[c][ROOK];
        int side_margin = c == board->side_to_move ? 0 : 1;
        for (uint64_t passed = entry->passed[c]; passed;) {
            int q = pop_lowest(passed);
            int32_t v = passed_pawn_values[c][q];
            uint64_t path = forward_file_masks[c][q];
            if (path & board->occupied_by[c]) {
                mg += v / 5;
                // An own piece on the path can step aside, so a small share is given; an enemy
                // piece on it gives none. With v = 60 this adds 12, against 15 and 30 for a path
                // that is empty and unattacked.
                eg += v / 5;
            } else if (!(path & board->occupied_by[enemy])) {
                if (path & *record->all_attacks[enemy]) {
                    mg += v / 6;
                    eg += v / 3;
                } else {
                    mg += v / 4;
                    eg += v / 2;
                }
                int promotion = c == WHITE ? 56 + square_file(q) : square_file(q);
                // The own king must be nearer the promotion square by at least one move when its
                // side is to move, and by two otherwise.
                if (distances.d[enemy_king][promotion] - distances.d[own_king][promotion] > side_margin)
                    eg += v / 4;
            }
            // The enemy's forward direction is the square set behind this pawn, so this finds an
            // own rook anywhere behind it on the file.
            if (forward_file_masks[enemy][q] & own_rooks) {
                mg += 5 * s;
                eg += 15 * s;
            }
        }
    }
}

}  // namespace

int square_distance(int a, int b) { return distances.d[a][b]; }

int32_t evaluate_full(Board* board, EvalRecord* record) {
    int32_t mg = 0;
    int32_t eg = 0;
    // These pointers must be set before evaluate_pawns, which writes the pawn attacks through
    // them.
    record->all_attacks[0] = &record->attacks[0];
    record->all_attacks[1] = &record->attacks[8];
    record->king_attackers[0] = record->king_attackers[1] = 0;
    record->king_attack_weight[0] = record->king_attack_weight[1] = 0;
    record->king_zone[0] = record->king_zone[1] = 0;

    // Only pawns and kings, with no castling right or en-passant key left.
    if (board->key == board->pawn_king_key) {
        // This path leaves phase, mg, eg and pawn_entry in the record unwritten.
        int32_t score = evaluate_pawns(board, record)->pawn_ending_score;
        record->score = score;
        return score;
    }

    record->king_zone[0] = king_zones[board->king_square[0]];
    record->king_zone[1] = king_zones[board->king_square[1]];

    const uint64_t* bb = board->piece_bb;
    // The full starting set adds up to 256: 32 for pawns, 24 for knights, 48 for bishops, 64 for
    // rooks and 88 for queens.
    int32_t phase = 2 * count(bb[PAWN] | bb[PAWN + 8]) + 6 * count(bb[KNIGHT] | bb[KNIGHT + 8]) +
                    12 * count(bb[BISHOP] | bb[BISHOP + 8]) + 16 * count(bb[ROOK] | bb[ROOK + 8]) +
                    44 * count(bb[QUEEN] | bb[QUEEN + 8]);
    record->phase = phase;

    // Overwrites the king attack weights with the shelter seeds, so it must precede the piece
    // terms, which add to them.
    PawnHashEntry* entry = evaluate_pawns(board, record);
    record->pawn_entry = entry;
    mg = entry->mg;
    eg = entry->eg;

    for (int c = 0; c < 2; ++c) {
        SideTerms t{c, record->king_zone[c ^ 1]};
        rook_terms(board, record, entry, t);
        queen_terms(board, record, t);
        doubled_with_heavy_terms(board, entry, t);
        bishop_terms(board, record, t);
        knight_terms(board, record, entry, t);
        int base = 8 * c;
        record->attacks[base + KING] = king_attacks[board->king_square[c]];
        int s = 1 - 2 * c;
        mg += s * t.mg;
        eg += s * t.eg;
        // Slot 0 of each colour's block is the union; it needs the sets of all six piece types,
        // the pawn set coming from evaluate_pawns.
        record->attacks[base] = record->attacks[base + KNIGHT] | record->attacks[base + BISHOP] |
                                record->attacks[base + ROOK] | record->attacks[base + QUEEN] |
                                record->attacks[base + PAWN] | record->attacks[base + KING];
    }

    passed_pawn_terms(board, record, entry, mg, eg);

    // Eight or more attackers (promoted pieces) read the top of the scale.
    record->king_danger[0] =
        record->king_attack_weight[1] * king_danger_scale[std::min(record->king_attackers[1], 7)] / 128;
    record->king_danger[1] =
        record->king_attack_weight[0] * king_danger_scale[std::min(record->king_attackers[0], 7)] / 128;
    mg += record->king_danger[0] - record->king_danger[1];

    int32_t score = tapered_score(mg, eg, phase) * (1 - 2 * board->side_to_move);
    record->mg = mg;
    record->eg = eg;
    record->score = score;
    return score;
}
