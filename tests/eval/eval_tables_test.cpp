/*
 * Pins the numbers in the evaluation's tables, so that a changed entry, sign or index shows up.
 * The piece-square tests start from the base tables, which hold positional values alone, and go on
 * to piece_square_values, which must be initialised first and adds material and a mirrored half
 * for black. Rows fixed exactly are in GIVEN, while BOUNDS and the wing symmetry hold the
 * remaining ones within limits. Squares count from a1 = 0 along the ranks, so XOR with 7 swaps the
 * wings and XOR with 56 swaps the sides.
 */
#include "eval/eval_tables.h"

#include <gtest/gtest.h>

#include <array>

#include "board/position.h"

namespace {

// Both limits are inclusive; phase 0 is the middlegame and 1 the endgame.
struct TableBounds {
    const char* name;
    int type;
    int phase;
    int low;
    int high;
};

constexpr TableBounds BOUNDS[] = {
    {"king mg", KING, 0, -70, 0},      {"king eg", KING, 1, -30, 50},
    {"pawn mg", PAWN, 0, -20, 40},     {"pawn eg", PAWN, 1, -25, 45},
    {"queen mg", QUEEN, 0, -26, 4},    {"queen eg", QUEEN, 1, -46, 34},
    {"rook mg", ROOK, 0, -8, 12},      {"rook eg", ROOK, 1, 0, 0},
    {"bishop mg", BISHOP, 0, -30, 26}, {"bishop eg", BISHOP, 1, -38, 22},
    {"knight mg", KNIGHT, 0, -69, 71}, {"knight eg", KNIGHT, 1, -63, 78},
};

using Row = std::array<int, 8>;

// The rank is 1 to 8 as on a board, while square_rank() counts from 0; the values run from the
// a-file to the h-file.
struct GivenRow {
    int type;
    int phase;
    int rank;  // 1..8
    Row values;
};

// Ranks left out, such as the king's second, are held by the bounds and the mirror test.
constexpr GivenRow GIVEN[] = {
    {KING, 0, 1, {-20, -10, 0, -20, -3, -25, 0, -20}},
    {KING, 0, 5, {-55, -55, -60, -70, -70, -60, -55, -55}},
    {KING, 0, 6, {-55, -55, -60, -70, -70, -60, -55, -55}},
    {KING, 0, 7, {-55, -55, -60, -70, -70, -60, -55, -55}},
    {KING, 0, 8, {-55, -55, -60, -70, -70, -60, -55, -55}},
    {KING, 1, 1, {-30, -25, -15, -10, -10, -15, -25, -30}},
    {KING, 1, 4, {10, 25, 40, 50, 50, 40, 25, 10}},
    {KING, 1, 5, {10, 25, 40, 50, 50, 40, 25, 10}},
    {KING, 1, 6, {10, 25, 40, 50, 50, 40, 25, 10}},
    {KING, 1, 8, {-10, 10, 15, 20, 20, 15, 10, -10}},
    {PAWN, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
    {PAWN, 0, 2, {5, 5, 7, -20, -20, 7, 5, 5}},
    {PAWN, 0, 3, {5, 5, -5, 4, 4, -5, 3, 3}},
    {PAWN, 0, 7, {40, 40, 40, 40, 40, 40, 40, 40}},
    {PAWN, 0, 8, {0, 0, 0, 0, 0, 0, 0, 0}},
    {PAWN, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
    {PAWN, 1, 2, {5, -10, -20, -25, -25, -20, -10, 5}},
    {PAWN, 1, 7, {45, 30, 16, 5, 5, 16, 30, 45}},
    {PAWN, 1, 8, {0, 0, 0, 0, 0, 0, 0, 0}},
    {QUEEN, 0, 1, {-26, -16, -6, 4, 4, -6, -16, -26}},
    {QUEEN, 0, 4, {4, 4, 4, 4, 4, 4, 4, 4}},
    {QUEEN, 0, 5, {4, 4, 4, 4, 4, 4, 4, 4}},
    {QUEEN, 0, 6, {4, 4, 4, 4, 4, 4, 4, 4}},
    {QUEEN, 0, 7, {4, 4, 4, 4, 4, 4, 4, 4}},
    {QUEEN, 0, 8, {4, 4, 4, 4, 4, 4, 4, 4}},
    {QUEEN, 1, 1, {-46, -41, -31, -26, -26, -31, -41, -46}},
    {QUEEN, 1, 4, {-6, 9, 24, 34, 34, 24, 9, -6}},
    {QUEEN, 1, 5, {-6, 9, 24, 34, 34, 24, 9, -6}},
    {QUEEN, 1, 6, {-6, 9, 24, 34, 34, 24, 9, -6}},
    {ROOK, 0, 1, {-8, -6, 2, 7, 7, 2, -6, -8}},
    {ROOK, 0, 7, {2, 2, 7, 12, 12, 7, 2, 2}},
    {BISHOP, 0, 1, {-30, -25, -20, -20, -20, -20, -25, -30}},
    {BISHOP, 0, 6, {1, 11, 21, 26, 26, 21, 11, 1}},
    {BISHOP, 1, 1, {-38, -18, -8, 2, 2, -8, -18, -38}},
    {KNIGHT, 0, 1, {-69, -19, -24, -14, -14, -24, -19, -69}},
    {KNIGHT, 0, 6, {-39, 46, 61, 71, 71, 61, 46, -39}},
    {KNIGHT, 1, 1, {-63, -53, -43, -43, -43, -43, -53, -63}},
    {KNIGHT, 1, 6, {-43, 28, 78, 73, 73, 78, 28, -43}},
};

// Piece types start at 1 and the base tables have no row for an empty square, so the type is
// shifted down by one; piece_square_values takes the code unshifted.
int base(int type, int phase, int square) { return base_piece_square_tables[type - 1][phase][square]; }

class EvalTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_piece_square_values(); }
};

TEST_F(EvalTables, BaseTablesKeepTheGivenRows) {
    // The index is the square: c5 is rank 5, file 2, thus (5 - 1) * 8 + 2 = 34.
    for (const GivenRow& row : GIVEN)
        for (int file = 0; file < 8; ++file)
            EXPECT_EQ(base(row.type, row.phase, (row.rank - 1) * 8 + file), row.values[file])
                << "type " << row.type << " phase " << row.phase << " rank " << row.rank << " file " << file;
}

TEST_F(EvalTables, BaseTablesStayWithinTheirBounds) {
    for (const TableBounds& b : BOUNDS)
        for (int square = 0; square < 64; ++square) {
            int v = base(b.type, b.phase, square);
            EXPECT_GE(v, b.low) << b.name << " square " << square;
            EXPECT_LE(v, b.high) << b.name << " square " << square;
        }
}

TEST_F(EvalTables, BaseTablesMirrorBetweenTheWingsExceptTwoGivenRows) {
    for (const TableBounds& b : BOUNDS)
        for (int square = 0; square < 64; ++square) {
            int rank = square_rank(square);
            // Ranks count from 0 here, so these are the king's first and the pawn's third rank,
            // the rows of GIVEN whose halves differ: for the pawn 5, 5, -5, 4 from the a-file
            // against 3, 3, -5, 4 from the h-file.
            bool asymmetric_row = (b.type == KING && b.phase == 0 && rank == 0) ||
                                  (b.type == PAWN && b.phase == 0 && rank == 2);
            if (asymmetric_row) continue;
            EXPECT_EQ(base(b.type, b.phase, square), base(b.type, b.phase, square ^ 7)) << b.name << " square " << square;
        }
}

TEST_F(EvalTables, PieceSquareValuesIncludeMaterialAndMirrorForBlack) {
    // A value is base plus material: a1 holds -69 and -63 in the knight's base tables, which
    // leaves 350 and 330 for its material in the two phases. The pawns below work the same way, 40
    // + 100 = 140.
    EXPECT_EQ(piece_square_values[KNIGHT][0][A1], 281);
    EXPECT_EQ(piece_square_values[KNIGHT][1][A1], 267);
    for (int file = 0; file < 8; ++file) {
        EXPECT_EQ(piece_square_values[PAWN][0][A7 + file], 140);
        EXPECT_EQ(piece_square_values[PAWN + BLACK_PIECE][0][A2 + file], 140);
    }
    for (int square = 0; square < 64; ++square) EXPECT_EQ(piece_square_values[ROOK][1][square], 550);
    EXPECT_EQ(piece_square_values[KING][0][G1], 0);
    EXPECT_EQ(piece_square_values[KING + BLACK_PIECE][0][G8], 0);
    // Black's values are the mirrored white ones with the sign unchanged, a2 (8) pairing with a7
    // (48), so this table does not say which side a value counts for.
    for (int code = 1; code <= 6; ++code)
        for (int phase = 0; phase < 2; ++phase)
            for (int square = 0; square < 64; ++square)
                EXPECT_EQ(piece_square_values[code][phase][square],
                          piece_square_values[code + BLACK_PIECE][phase][square ^ 56]);
    // These codes belong to no piece of either colour, so a lookup with one of them yields
    // nothing.
    for (int code : {0, 7, 8, 15})
        for (int phase = 0; phase < 2; ++phase)
            for (int square = 0; square < 64; ++square) EXPECT_EQ(piece_square_values[code][phase][square], 0);
}

TEST_F(EvalTables, PassedPawnValuesCarryBlacksSign) {
    // Here the sign is in the table, unlike in piece_square_values: a black pawn on a2 mirrors a
    // white one on a7, and its value is negated.
    EXPECT_EQ(passed_pawn_values[1][A2], -145);
    EXPECT_EQ(passed_pawn_values[0][H7], 145);
    EXPECT_EQ(passed_pawn_values[0][E5], 60);
    EXPECT_EQ(passed_pawn_values[0][B6], 97);
    for (int square = 0; square < 64; ++square) {
        EXPECT_EQ(passed_pawn_values[1][square], -passed_pawn_values[0][square ^ 56]);
        // No pawn can stand on the first or last rank, so these entries are zero.
        if (square_rank(square) == 0 || square_rank(square) == 7) {
            EXPECT_EQ(passed_pawn_values[0][square], 0);
            EXPECT_EQ(passed_pawn_values[1][square], 0);
        }
    }
}

TEST_F(EvalTables, SquareColoursAgree) {
    EXPECT_EQ(dark_square_flags[A1], 1);
    EXPECT_EQ(dark_square_flags[H1], 0);
    EXPECT_EQ(dark_square_flags[H8], 1);
    for (int square = 0; square < 64; ++square) {
        // An even sum is dark: a1 gives 0, h1 gives 7 and is light, h8 gives 14.
        bool dark = (square_rank(square) + square_file(square)) % 2 == 0;
        EXPECT_EQ(dark_square_flags[square], dark ? 1 : 0);
        EXPECT_EQ((square_colour_masks[1] >> square) & 1, dark ? 1u : 0u);
        EXPECT_EQ((square_colour_masks[0] >> square) & 1, dark ? 0u : 1u);
    }
}

TEST_F(EvalTables, MatingTablesKeepTheirGivenEntries) {
    // The h-file of the edge table is not the a-file's mirror; it stays so.
    EXPECT_EQ(mate_edge_table[A1], 123);
    EXPECT_EQ(mate_edge_table[H1], 200);
    EXPECT_EQ(mate_edge_table[H4], 80);
    EXPECT_EQ(mate_edge_table[D4], -77);
    EXPECT_EQ(mate_edge_table[B7], -17);
    // The mating scores add these entries directly, as in 200 - 70 + 1000 for a lone king on h8,
    // so changing one moves those scores as well.
    EXPECT_EQ(mate_edge_table[H8], 200);
    // Each corner half is highest in its bishop's corners, lowest in the centre.
    EXPECT_EQ(kbnk_corner_table[0][A8], 144);
    // Index 0 goes with the light-squared bishop, whose corners are a8 and h1, and index 1 with
    // the dark-squared one, whose corners are a1 and h8. A wrong corner is worth 4 against 144.
    EXPECT_EQ(kbnk_corner_table[0][H1], 144);
    EXPECT_EQ(kbnk_corner_table[0][A1], 4);
    EXPECT_EQ(kbnk_corner_table[1][A1], 144);
    EXPECT_EQ(kbnk_corner_table[1][H8], 144);
    EXPECT_EQ(kbnk_corner_table[1][H1], 4);
    EXPECT_EQ(kbnk_corner_table[0][D4], -136);
    EXPECT_EQ(kbnk_corner_table[1][E5], -136);
    // The b-file entries as given, not smoothed.
    EXPECT_EQ(kbnk_corner_table[0][B5], 4);
    EXPECT_EQ(kbnk_corner_table[0][B4], -16);
    EXPECT_EQ(kbnk_corner_table[1][G5], 4);
    EXPECT_EQ(kbnk_corner_table[1][B6], -46);
    for (int half = 0; half < 2; ++half)
        for (int square = 0; square < 64; ++square) {
            EXPECT_LE(kbnk_corner_table[half][square], 144);
            EXPECT_GE(kbnk_corner_table[half][square], -136);
        }
}

// A plain TEST, so these tables are read without the fixture's set-up. Indices 13 and 8 are the
// most squares a bishop and a knight can reach.
TEST(EvalConstants, MobilityAndScaleTables) {
    EXPECT_EQ(bishop_mobility_mg[0], -50);
    EXPECT_EQ(bishop_mobility_eg[0], -90);
    EXPECT_EQ(bishop_mobility_eg[13], 40);
    EXPECT_EQ(knight_mobility_eg[8], 2);
    EXPECT_EQ(king_danger_scale[7], 128);
    EXPECT_EQ(isolated_pawn_penalties[1][8], -200);
    EXPECT_EQ(pawn_storm_values[1], -50);
}

}  // namespace
