/*
 * Checks the precomputed geometry tables that move generation and evaluation rely on. The magic
 * lookups are compared with slider_attacks_by_walk, a plain walk along the rays, first through the
 * multipliers themselves and then through the lookup functions. The remaining tables are compared
 * with small sets of squares written out by hand, chosen mainly at edges and corners where
 * wrap-around mistakes would show. The tests need the engine tables initialised but change nothing
 * in them, so the fixture has no clean-up.
 */
#include "board/geometry.h"

#include <gtest/gtest.h>

#include <random>

#include "board_test_support.h"

namespace {

class Geometry : public testing::Test {
protected:
    void SetUp() override { ensure_engine_initialised(); }
};

// The committed multipliers: subsets of a mask with different attack sets never
// share an index.
template <int ROW>
void expect_no_harmful_collision(const MagicEntry* magics, int shift, bool diagonal) {
    for (int s = 0; s < 64; ++s) {
        // Static, because 4096 entries of 8 bytes are 32 KB, which is a lot for the stack. The old
        // contents of seen do no harm, since an entry is read only after used marks it for this
        // square.
        static uint64_t seen[ROW];
        static bool used[ROW];
        std::fill(used, used + ROW, false);
        uint64_t subset = 0;
        do {
            uint64_t attacks = slider_attacks_by_walk(s, subset, diagonal);
            // The multiplication gathers the relevant occupancy bits at the top of the word, and
            // the shift leaves them as the index. ROW is 2^9 for bishops and 2^12 for rooks,
            // matching the largest masks of 9 and 12 bits.
            uint64_t index = (subset * magics[s].magic) >> shift;
            ASSERT_LT(index, static_cast<uint64_t>(ROW));
            // Sharing an index is fine as long as both subsets give the same attack set.
            if (used[index]) {
                ASSERT_EQ(seen[index], attacks) << "square " << s;
            }
            used[index] = true;
            seen[index] = attacks;
            // Steps through the subsets of the mask in increasing order and wraps to 0 after the
            // full mask. For the mask 101 the sequence is 000, 001, 100, 101, 000. A do-while is
            // needed because 0 is both the first subset and the end mark.
            subset = (subset - magics[s].mask) & magics[s].mask;
        } while (subset != 0);
    }
}

TEST_F(Geometry, MagicMultipliersHaveTheCollisionProperty) {
    expect_no_harmful_collision<512>(bishop_magics, BISHOP_MAGIC_SHIFT, true);
    expect_no_harmful_collision<4096>(rook_magics, ROOK_MAGIC_SHIFT, false);
}

TEST_F(Geometry, MasksAreTheRaysWithoutTheirEdgeSquares) {
    for (int s = 0; s < 64; ++s) {
        int bishop_bits = __builtin_popcountll(bishop_magics[s].mask);
        int rook_bits = __builtin_popcountll(rook_magics[s].mask);
        // A bishop's mask is smallest near the edge, with 5 squares, and largest in the centre,
        // with 9.
        EXPECT_TRUE(bishop_bits >= 5 && bishop_bits <= 9) << s;
        EXPECT_TRUE(rook_bits >= 10 && rook_bits <= 12) << s;
        EXPECT_EQ(bishop_magics[s].mask & ~bishop_rays[s], 0u);
        EXPECT_EQ(rook_magics[s].mask & ~rook_rays[s], 0u);
    }
    // a8 and h1 are missing because a piece there has nothing behind it to block. That leaves 6 +
    // 6 = 12 squares.
    EXPECT_EQ(rook_magics[A1].mask, squares_named({"a2", "a3", "a4", "a5", "a6", "a7", "b1", "c1", "d1", "e1", "f1", "g1"}));
}

TEST_F(Geometry, MagicLookupsEqualTheRayWalk) {
    std::mt19937_64 random(20261221);
    for (int s = 0; s < 64; ++s) {
        for (int trial = 0; trial < 300; ++trial) {
            // ANDing two random words leaves about a quarter of the bits, some 16 pieces; the
            // third word brings that down to about 8, so both crowded and open boards occur.
            uint64_t occupancy = random() & random();
            if (trial % 3 == 0) occupancy &= random();
            ASSERT_EQ(bishop_attacks(s, occupancy), slider_attacks_by_walk(s, occupancy, true)) << s;
            ASSERT_EQ(rook_attacks(s, occupancy), slider_attacks_by_walk(s, occupancy, false)) << s;
        }
        EXPECT_EQ(bishop_attacks(s, 0), bishop_rays[s]);
        EXPECT_EQ(rook_attacks(s, 0), rook_rays[s]);
        // Edge squares outside the mask change nothing.
        EXPECT_EQ(bishop_attacks(s, 0xFF818181818181FFULL), bishop_attacks(s, 0xFF818181818181FFULL & bishop_magics[s].mask));
    }
}

TEST_F(Geometry, RookOnA1) {
    EXPECT_EQ(__builtin_popcountll(rook_attacks(A1, 0)), 14);
    // The blockers' own squares belong to the attack set, since a piece there might be captured.
    EXPECT_EQ(rook_attacks(A1, squares_named({"a4", "d1"})), squares_named({"a2", "a3", "a4", "b1", "c1", "d1"}));
}

TEST_F(Geometry, BetweenAndBeyond) {
    for (int a = 0; a < 64; ++a) {
        EXPECT_EQ(squares_between[a][a], 0u);
        EXPECT_EQ(ray_beyond[a][a], 0u);
        // The squares between two others do not depend on direction, unlike ray_beyond.
        for (int b = 0; b < 64; ++b) EXPECT_EQ(squares_between[a][b], squares_between[b][a]);
    }
    EXPECT_EQ(squares_between[A1][H8], squares_named({"b2", "c3", "d4", "e5", "f6", "g7"}));
    EXPECT_EQ(squares_between[E1][E2], 0u);
    EXPECT_EQ(squares_between[A1][B3], 0u);
    // The ray runs from the first square through the second and lists what lies behind the second,
    // up to the edge. Squares that share no line, such as a1 and b3, give an empty set.
    EXPECT_EQ(ray_beyond[A1][C3], squares_named({"d4", "e5", "f6", "g7", "h8"}));
    EXPECT_EQ(ray_beyond[A1][H8], 0u);
    EXPECT_EQ(ray_beyond[E4][E2], squares_named({"e1"}));
    EXPECT_EQ(ray_beyond[A1][B3], 0u);
}

TEST_F(Geometry, StepTables) {
    EXPECT_EQ(pawn_attackers[WHITE][B2], 0u);
    EXPECT_EQ(pawn_attackers[BLACK][A1], squares_named({"b2"}));
    // The table holds the squares from which a pawn of that colour attacks the given one: a white
    // pawn attacks d4 from c3 or e3. Squares on a back rank are left out, as no pawn can stand
    // there, which is why b2 has no white attackers.
    EXPECT_EQ(pawn_attackers[WHITE][D4], squares_named({"c3", "e3"}));
    EXPECT_EQ(pawn_attackers[WHITE][H3], squares_named({"g2"}));
    EXPECT_EQ(pawn_attackers[BLACK][H8], 0u);
    EXPECT_EQ(pawn_attackers[BLACK][B7], 0u);
    EXPECT_EQ(knight_attacks[A1], squares_named({"b3", "c2"}));
    EXPECT_EQ(__builtin_popcountll(knight_attacks[E4]), 8);
    EXPECT_EQ(king_attacks[H8], squares_named({"g8", "g7", "h7"}));
    EXPECT_EQ(king_zones[H8], squares_named({"g8", "g7", "h7", "h8"}));
}

TEST_F(Geometry, PawnStructureMasks) {
    EXPECT_EQ(forward_file_masks[WHITE][E6], squares_named({"e7", "e8"}));
    EXPECT_EQ(forward_file_masks[BLACK][E3], squares_named({"e2", "e1"}));
    EXPECT_EQ(forward_file_masks[WHITE][E8], 0u);
    EXPECT_EQ(adjacent_file_masks[0], file_masks[1]);
    // The neighbouring files on the same rank and the ranks directly above and below; a1 has no
    // file to its left and no rank below it.
    EXPECT_EQ(connected_pawn_masks[A1], squares_named({"b1", "b2"}));
    EXPECT_EQ(connected_pawn_masks[D4], squares_named({"c3", "c4", "c5", "e3", "e4", "e5"}));
    EXPECT_EQ(relative_rank_masks[BLACK][1], rank_mask_by_square[A7]);
    EXPECT_EQ(file_mask_by_square[C5], file_masks[2]);
    EXPECT_EQ(king_shelter_masks[4], squares_named({"g2", "g3"}));
    EXPECT_EQ(king_shelter_masks[15], squares_named({"a7", "b7", "c7", "a8", "b8", "c8"}));
}

TEST_F(Geometry, UnstoppablePawns) {
    // From a5 the pawn needs three steps to a8 while the king on e8 needs four, so it gets
    // through. From a4 both need four, and the king arrives in time.
    EXPECT_TRUE(unstoppable_pawn_masks[1][WHITE][E8] & squares_named({"a5"}));
    EXPECT_FALSE(unstoppable_pawn_masks[1][WHITE][E8] & squares_named({"a4"}));
    EXPECT_FALSE(unstoppable_pawn_masks[1][BLACK][E8] & squares_named({"a5"}));
    // A pawn on its start rank counts as one on the next: a2 is as fast as a3.
    EXPECT_EQ((unstoppable_pawn_masks[1][WHITE][H8] >> A2) & 1, (unstoppable_pawn_masks[1][WHITE][H8] >> A3) & 1);
    EXPECT_TRUE(unstoppable_pawn_masks[0][BLACK][E1] & squares_named({"a4"}));
    EXPECT_FALSE(unstoppable_pawn_masks[0][BLACK][E1] & squares_named({"a5"}));
}

TEST_F(Geometry, PieceReach) {
    uint32_t reach = piece_reach[E1][G1];
    // Bit n stands for piece code n, and a black piece's code is the white one plus 8.
    uint32_t rooks_and_queens = (1u << ROOK) | (1u << QUEEN) | (1u << (ROOK + 8)) | (1u << (QUEEN + 8));
    EXPECT_EQ(reach, rooks_and_queens);
    EXPECT_EQ(piece_reach[E1][F1] & (1u << KING), 1u << KING);
    // A pawn's reach means captures, so e4 to f5 counts for White only; the push from e4 to e5
    // counts for neither colour.
    EXPECT_EQ(piece_reach[E4][F5] & ((1u << PAWN) | (1u << (PAWN + 8))), 1u << PAWN);
    EXPECT_EQ(piece_reach[E4][E5] & ((1u << PAWN) | (1u << (PAWN + 8))), 0u);
    EXPECT_EQ(piece_reach[A1][B3], (1u << KNIGHT) | (1u << (KNIGHT + 8)));
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            uint32_t r = piece_reach[a][b];
            // 0x8181 has bits 0, 7, 8 and 15 set, the codes that belong to no piece.
            EXPECT_EQ(r & 0x8181u, 0u);
            EXPECT_FALSE((r & (1u << BISHOP)) && (r & (1u << ROOK)));
        }
}

}  // namespace
