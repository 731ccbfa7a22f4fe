/*
 * Fills the lookup tables that spare the engine from walking the board: lines between squares,
 * step attacks, pawn masks and slider attacks found by magic index. Squares are numbered 8 * rank
 * + file, so a1 is 0 and h8 is 63. init_geometry_tables builds the file and rank masks before the
 * step tables, which read them. The magic tables need only the magic constants and the slow walk,
 * while init_piece_reach reads the move database and so has to run after that is built.
 */
#include "board/geometry.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "board/move_database.h"
#include "board/position.h"

uint64_t file_mask_by_square[64];
uint64_t rank_mask_by_square[64];
uint64_t relative_rank_masks[2][8];
uint64_t file_masks[8];
uint64_t adjacent_file_masks[8];
uint64_t squares_between[64][64];
uint64_t ray_beyond[64][64];
uint64_t bishop_rays[64];
uint64_t rook_rays[64];
uint64_t pawn_attackers[2][64];
uint64_t knight_attacks[64];
uint64_t king_attacks[64];
uint64_t king_zones[64];
uint64_t forward_file_masks[2][64];
uint64_t connected_pawn_masks[64];
uint64_t unstoppable_pawn_masks[2][2][64];
uint64_t king_shelter_masks[16];
// The row sizes match the magic shifts: 64 - 55 leaves 9 index bits, or 512 entries, and for rooks
// 64 - 52 leaves 12 bits, or 4096.
uint64_t bishop_attack_table[64][512];
uint64_t rook_attack_table[64][4096];
uint32_t piece_reach[64][64];

namespace {

// Rank and file are kept apart so that on_board can catch a step over the board's edge; a single
// square offset would wrap from the h-file to the a-file.
struct Step {
    int rank;
    int file;
};

constexpr Step diagonal_steps[4] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr Step straight_steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr Step knight_steps[8] = {{2, 1}, {2, -1}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {-2, 1}, {-2, -1}};
constexpr Step king_steps[8] = {{1, 1}, {1, 0}, {1, -1}, {0, 1}, {0, -1}, {-1, 1}, {-1, 0}, {-1, -1}};

bool on_board(int rank, int file) { return rank >= 0 && rank < 8 && file >= 0 && file < 8; }

// The number of king moves between two squares on an empty board: from a1 to c8 it is the larger
// of 2 and 7.
int chebyshev_distance(int a, int b) {
    int file_distance = std::abs(square_file(a) - square_file(b));
    int rank_distance = std::abs(square_rank(a) - square_rank(b));
    return file_distance > rank_distance ? file_distance : rank_distance;
}

uint64_t step_set(int square, const Step* steps, int count) {
    uint64_t set = 0;
    for (int i = 0; i < count; ++i) {
        int r = square_rank(square) + steps[i].rank;
        int f = square_file(square) + steps[i].file;
        // Steps that leave the board are dropped, so a knight on a1 gets just c2 and b3.
        if (on_board(r, f)) set |= square_bit(8 * r + f);
    }
    return set;
}

uint64_t squares_of(std::initializer_list<int> list) {
    uint64_t set = 0;
    for (int s : list) set |= square_bit(s);
    return set;
}

// Writes only pairs that share a line, so both pair tables must be zeroed beforehand for the
// others to read as empty.
void init_lines() {
    const Step* all_steps[2] = {diagonal_steps, straight_steps};
    for (int a = 0; a < 64; ++a) {
        for (int kind = 0; kind < 2; ++kind) {
            for (int d = 0; d < 4; ++d) {
                Step step = all_steps[kind][d];
                uint64_t walked = 0;
                int r = square_rank(a) + step.rank, f = square_file(a) + step.file;
                for (; on_board(r, f); r += step.rank, f += step.file) {
                    int b = 8 * r + f;
                    // Stored before b joins the walk, which leaves both ends out: from a1 to d4
                    // the set is b2 and c3.
                    squares_between[a][b] = walked;
                    walked |= square_bit(b);
                }
                (kind == 0 ? bishop_rays : rook_rays)[a] |= walked;
                // What lies beyond b is the walk from a minus everything up to b.
                uint64_t up_to_b = 0;
                // A second walk is needed because `walked` holds the whole ray only once the first
                // has ended. From a1 through d4 this leaves e5 to h8.
                for (r = square_rank(a) + step.rank, f = square_file(a) + step.file; on_board(r, f);
                     r += step.rank, f += step.file) {
                    int b = 8 * r + f;
                    up_to_b |= square_bit(b);
                    ray_beyond[a][b] = walked & ~up_to_b;
                }
            }
        }
    }
}

void init_files_and_ranks() {
    for (int f = 0; f < 8; ++f) file_masks[f] = 0x0101010101010101ULL << f;
    for (int f = 0; f < 8; ++f)
        adjacent_file_masks[f] = (f > 0 ? file_masks[f - 1] : 0) | (f < 7 ? file_masks[f + 1] : 0);
    for (int i = 0; i < 8; ++i) {
        relative_rank_masks[WHITE][i] = 0xFFULL << (8 * i);
        // Index 0 is Black's own back rank: a shift of 8 * 7 = 56 gives rank 8.
        relative_rank_masks[BLACK][i] = 0xFFULL << (8 * (7 - i));
    }
    for (int s = 0; s < 64; ++s) {
        file_mask_by_square[s] = file_masks[square_file(s)];
        rank_mask_by_square[s] = 0xFFULL << (8 * square_rank(s));
        // The rank tests avoid a shift by 64, which C++ leaves undefined. For e4, rank index 3,
        // the file moves up 32 bits to cover ranks 5 to 8, and down 40 bits to cover ranks 1 to 3.
        uint64_t above = square_rank(s) < 7 ? file_mask_by_square[s] << (8 * (square_rank(s) + 1)) : 0;
        uint64_t below = square_rank(s) > 0 ? file_mask_by_square[s] >> (8 * (8 - square_rank(s))) : 0;
        forward_file_masks[WHITE][s] = above & file_mask_by_square[s];
        forward_file_masks[BLACK][s] = below & file_mask_by_square[s];
    }
}

void init_steps() {
    constexpr uint64_t pawn_ranks = 0x00FFFFFFFFFFFF00ULL;  // rank indexes 1..6
    for (int s = 0; s < 64; ++s) {
        knight_attacks[s] = step_set(s, knight_steps, 8);
        king_attacks[s] = step_set(s, king_steps, 8);
        king_zones[s] = king_attacks[s] | square_bit(s);
        constexpr Step below[2] = {{-1, -1}, {-1, 1}};
        constexpr Step above[2] = {{1, -1}, {1, 1}};
        // White pawns attack upwards, so they stand one rank below the target. The mask drops
        // ranks where no pawn can be: for e2 the squares d1 and f1 vanish and the set is empty.
        pawn_attackers[WHITE][s] = step_set(s, below, 2) & pawn_ranks;
        pawn_attackers[BLACK][s] = step_set(s, above, 2) & pawn_ranks;
        uint64_t side_files = adjacent_file_masks[square_file(s)];
        uint64_t near_ranks = rank_mask_by_square[s];
        if (square_rank(s) < 7) near_ranks |= rank_mask_by_square[s + 8];
        if (square_rank(s) > 0) near_ranks |= rank_mask_by_square[s - 8];
        // Neighbouring files on the same rank and the ranks next to it: for e4 these are d3 to d5
        // and f3 to f5.
        connected_pawn_masks[s] = side_files & near_ranks;
    }
}

// A pawn square is set when the pawn promotes before the defending king can reach the promotion
// square. With a white pawn on a5 and the king on e6, m is 3 and w is 4. White to move gives 3 <
// 4, so the pawn gets through; Black to move has a margin of 1, and 3 < 3 fails.
void init_unstoppable_pawns() {
    for (int pawn_index = 0; pawn_index < 2; ++pawn_index) {
        int pawn_colour = pawn_index == 1 ? WHITE : BLACK;
        int promotion_rank = pawn_index == 1 ? 7 : 0;
        for (int mover = 0; mover < 2; ++mover) {
            int margin = mover == pawn_colour ? 0 : 1;
            for (int k = 0; k < 64; ++k) {
                uint64_t set = 0;
                for (int p = 0; p < 64; ++p) {
                    int m = std::abs(promotion_rank - square_rank(p));
                    // A pawn on its start rank has six ranks to go but needs five moves, thanks to
                    // the double step.
                    if (m > 5) m = 5;
                    int w = chebyshev_distance(k, 8 * promotion_rank + square_file(p));
                    if (m < w - margin) set |= square_bit(p);
                }
                unstoppable_pawn_masks[pawn_index][mover][k] = set;
            }
        }
    }
}

void init_king_shelters() {
    // The order is the table's index. Each even entry is followed by its mirror image on the other
    // wing, so index ^ 1 swaps wings.
    const uint64_t shelters[16] = {
        squares_of({F6}), squares_of({C6}), squares_of({F3}), squares_of({C3}),
        squares_of({G2, G3}), squares_of({B2, B3}), squares_of({G6, G7}), squares_of({B6, B7}),
        squares_of({F2, G2, H2}), squares_of({A2, B2, C2}),
        squares_of({F7, G7, H7}), squares_of({A7, B7, C7}),
        squares_of({F1, G1, H1, F2, G2, H2}), squares_of({A1, B1, C1, A2, B2, C2}),
        squares_of({F7, G7, H7, F8, G8, H8}), squares_of({A7, B7, C7, A8, B8, C8}),
    };
    std::memcpy(king_shelter_masks, shelters, sizeof shelters);
}

// Every subset of the square's mask, each stored at its magic index with the
// attack set the slow walk gives.
template <int ROW>
void fill_magic_row(uint64_t (&row)[ROW], int square, const MagicEntry& entry, int shift, bool diagonal) {
    std::memset(row, 0, sizeof row);
    uint64_t subset = 0;
    do {
        row[(subset * entry.magic) >> shift] = slider_attacks_by_walk(square, subset, diagonal);
        // Steps to the next subset of the mask and comes back to 0 after the last. For mask 5 the
        // order is 0, 1, 4, 5. As 0 is both start and end, the test has to come after the body.
        subset = (subset - entry.mask) & entry.mask;
    } while (subset != 0);
}

}  // namespace

uint64_t slider_attacks_by_walk(int square, uint64_t occupancy, bool diagonal) {
    const Step* steps = diagonal ? diagonal_steps : straight_steps;
    uint64_t attacks = 0;
    for (int d = 0; d < 4; ++d) {
        int r = square_rank(square) + steps[d].rank, f = square_file(square) + steps[d].file;
        for (; on_board(r, f); r += steps[d].rank, f += steps[d].file) {
            // Added before the blocker test, so the first occupied square counts as attacked,
            // whichever side holds it.
            attacks |= square_bit(8 * r + f);
            if (occupancy & square_bit(8 * r + f)) break;
        }
    }
    return attacks;
}

void init_geometry_tables() {
    std::memset(squares_between, 0, sizeof squares_between);
    std::memset(ray_beyond, 0, sizeof ray_beyond);
    std::memset(bishop_rays, 0, sizeof bishop_rays);
    std::memset(rook_rays, 0, sizeof rook_rays);
    init_files_and_ranks();
    init_lines();
    init_steps();
    init_unstoppable_pawns();
    init_king_shelters();
}

void init_magic_tables() {
    for (int s = 0; s < 64; ++s) fill_magic_row(rook_attack_table[s], s, rook_magics[s], ROOK_MAGIC_SHIFT, false);
    for (int s = 0; s < 64; ++s)
        fill_magic_row(bishop_attack_table[s], s, bishop_magics[s], BISHOP_MAGIC_SHIFT, true);
}

void init_piece_reach() {
    std::memset(piece_reach, 0, sizeof piece_reach);
    for (int i = 4; i < MOVE_DATABASE_SIZE; ++i) {
        const Move& m = move_database[i];
        // Pushes reach squares the pawn does not attack, so they must not set its bit.
        if (m.kind == MOVE_PAWN_PUSH || m.kind == MOVE_PAWN_DOUBLE || m.kind == MOVE_PROMOTION) continue;
        piece_reach[m.from][m.to] |= 1u << m.piece;
    }
}
