/*
 * Checks the precomputed move table: its record order, the pointer table that finds a record by
 * from square, to square and piece, and the derived fields in the records. A lookup yields a base
 * pointer, and the type of the captured piece, or four times that type plus a promotion slot, is
 * added to reach the wanted record. The expected offsets, scores, masks and key deltas are
 * therefore the contract between the table's builder and the code that indexes it. The table is
 * global, so the fixture restores standard castling before a test reads it.
 */
#include "board/move_database.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "board/castling.h"
#include "board/keys.h"
#include "board_test_support.h"

namespace {

class MoveDatabase : public testing::Test {
protected:
    // The castling expectations below assume kings on the e-file and rooks in the corners. The
    // masks are recomputed after the reset because they belong to the castling set-up in force.
    void SetUp() override {
        ensure_engine_initialised();
        reset_castling_standard();
        recompute_castling_masks();
    }
};

constexpr int WP = PAWN, BP = PAWN + BLACK_PIECE;
constexpr int WN = KNIGHT, BN = KNIGHT + BLACK_PIECE, BQ = QUEEN + BLACK_PIECE, WQ = QUEEN;

void expect_record(int index, int kind, int piece, int captured, const char* from, const char* to, int promotion) {
    const Move& m = move_database[index];
    SCOPED_TRACE(index);
    EXPECT_EQ(m.kind, kind);
    EXPECT_EQ(m.piece, piece);
    EXPECT_EQ(m.captured, captured);
    EXPECT_EQ(m.from, square_named(from));
    EXPECT_EQ(m.to, square_named(to));
    EXPECT_EQ(m.promotion, promotion);
    EXPECT_EQ(m.index, index);
}

// The indices follow from the group sizes. Four castling records come first, White's 8 double
// steps fill 4 to 11 and 40 single pushes fill 12 to 51, so promotions start at 52. Both colours'
// 80 quiet pawn records end at 163, and 2 * 588 pawn captures then put the first piece move at
// 1340.
TEST_F(MoveDatabase, LandmarkRecords) {
    expect_record(0, MOVE_CASTLE, KING, 0, "e1", "g1", 0);
    expect_record(3, MOVE_CASTLE, KING + BLACK_PIECE, 0, "e8", "c8", 0);
    expect_record(4, MOVE_PAWN_DOUBLE, WP, 0, "a2", "a4", 0);
    expect_record(12, MOVE_PAWN_PUSH, WP, 0, "a2", "a3", 0);
    expect_record(52, MOVE_PROMOTION, WP, 0, "a7", "a8", WN);
    expect_record(164, MOVE_PAWN_CAPTURE, WP, BN, "a2", "b3", 0);
    expect_record(1339, MOVE_PROMOTION_CAPTURE, BP, WQ, "h2", "g1", BQ);
    expect_record(1340, MOVE_PIECE, WN, 0, "a1", "b3", 0);
    expect_record(FIRST_BLACK_PIECE_MOVE, MOVE_PIECE, BN, 0, "a1", "b3", 0);
    expect_record(43763, MOVE_KING_TAKES_PAWN, KING + BLACK_PIECE, WP, "h8", "g7", 0);
}

TEST_F(MoveDatabase, CountsPerKindAndColour) {
    int counts[2][14] = {};
    for (const Move& m : move_database) ++counts[piece_colour(m.piece)][m.kind];
    for (int colour = 0; colour < 2; ++colour) {
        SCOPED_TRACE(colour);
        // The counts can be derived by hand. Pawns have 14 capturing steps per rank, so five ranks
        // give 70 pawn takes pawn and 70 * 4 = 280 captures of other pieces. The last step gives
        // 14 * 4 victims * 4 promotions = 224. King steps number 420, with 420 * 4 = 1680
        // captures.
        const int expected[14] = {2, 40, 8, 70, 280, 14, 32, 224, 3248, 12992, 2524, 420, 1680, 348};
        for (int kind = 0; kind < 14; ++kind) EXPECT_EQ(counts[colour][kind], expected[kind]) << "kind " << kind;
    }
    // A record must know its own position, so that index and pointer can be exchanged freely.
    for (int i = 0; i < MOVE_DATABASE_SIZE; ++i) EXPECT_EQ(move_database[i].index, i);
}

TEST_F(MoveDatabase, RecordsDifferExceptEnPassantTwins) {
    std::set<std::tuple<int, int, int, int, int>> seen;
    int twins = 0;
    for (const Move& m : move_database) {
        if (m.kind == MOVE_CASTLE) continue;
        // An en passant record and the ordinary pawn capture over the same squares agree in these
        // five fields. The en passant one has the lower index, so the insertion that fails is the
        // ordinary capture.
        if (!seen.insert({m.piece, m.from, m.to, m.captured, m.promotion}).second) {
            EXPECT_TRUE(m.kind == MOVE_PAWN_TAKES_PAWN) << m.index;
            ++twins;
        }
        EXPECT_NE(piece_type(m.captured), KING);
    }
    // There are 14 en passant records per colour, hence 28 pairs.
    EXPECT_EQ(twins, 28);
}

TEST_F(MoveDatabase, LookupOffsets) {
    // On the en passant rank the base pointer itself is the en passant record, and adding a piece
    // type from KNIGHT to PAWN gives the ordinary captures.
    const Move* ep = move_lookup[square_named("a5")][square_named("b6")][WP];
    ASSERT_NE(ep, nullptr);
    EXPECT_EQ(ep->kind, MOVE_EN_PASSANT);
    EXPECT_EQ(ep->captured, BP);
    EXPECT_EQ(ep->capture_score, 10800);
    // The captured pawn does not stand on the target square, so the mask of that square stays
    // empty although the record is a capture.
    EXPECT_EQ(ep->capture_square, 0u);
    for (int type = KNIGHT; type <= PAWN; ++type) {
        EXPECT_EQ(ep[type].captured, type + BLACK_PIECE);
        EXPECT_EQ(ep[type].to, square_named("b6"));
        EXPECT_EQ(ep[type].capture_square, 1ULL << square_named("b6"));
    }
    // Off the en-passant rank L is the previous group's last record.
    const Move* b3 = move_lookup[square_named("a2")][square_named("b3")][WP];
    EXPECT_EQ(b3[KNIGHT].index, 164);

    const Move* c8 = move_lookup[square_named("b7")][square_named("c8")][WP];
    ASSERT_NE(c8, nullptr);
    // Promotion captures are indexed by 4 * captured type + slot, with slots 0 to 3 for knight,
    // bishop, rook and queen. Knight takes knight is 4 * 1 + 0 = 4, and queen for queen is 4 * 4 +
    // 3 = 19.
    const Move& n_takes_n = c8[4 * 1 + 0];
    EXPECT_EQ(n_takes_n.kind, MOVE_PROMOTION_CAPTURE);
    EXPECT_EQ(n_takes_n.captured, BN);
    EXPECT_EQ(n_takes_n.promotion, WN);
    EXPECT_EQ(c8[4 * 4 + 3].captured, BQ);
    EXPECT_EQ(c8[4 * 4 + 3].promotion, WQ);
    EXPECT_EQ(c8[4 * 4 + 3].capture_score, 100 * 900 + 800);

    const Move* e7e8 = move_lookup[square_named("e7")][square_named("e8")][WP];
    // A promotion without capture uses the slot alone, so its base is the knight promotion.
    EXPECT_EQ(e7e8[3].promotion, WQ);
    const Move* rook = move_lookup[square_named("a1")][square_named("a8")][ROOK];
    EXPECT_EQ(rook[0].kind, MOVE_PIECE);
    EXPECT_EQ(rook[4].captured, BQ);
    EXPECT_EQ(rook[5].kind, MOVE_PIECE);  // no pawn capture on the last rank: the next group starts
    // Combinations no piece can play give null, here a knight step along a file and a black pawn
    // moving up the board. Test the base before adding an offset to it.
    EXPECT_EQ(move_lookup[square_named("a1")][square_named("a2")][KNIGHT], nullptr);
    EXPECT_EQ(move_lookup[square_named("e2")][square_named("e3")][BP], nullptr);
}

// Castling can be looked up by the king's destination or by the rook's square, and both must reach
// the same record: e1g1 and e1h1 are record 0.
TEST_F(MoveDatabase, CastlingAliases) {
    struct Case {
        const char *from, *to;
        int piece, record;
    } cases[] = {{"e1", "g1", KING, 0}, {"e1", "h1", KING, 0}, {"e1", "c1", KING, 1}, {"e1", "a1", KING, 1},
                 {"e8", "g8", KING + 8, 2}, {"e8", "h8", KING + 8, 2}, {"e8", "c8", KING + 8, 3},
                 {"e8", "a8", KING + 8, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(move_lookup[square_named(c.from)][square_named(c.to)][c.piece], &move_database[c.record])
            << c.from << c.to;
}

// The mask holds the rights that survive the move: 1 and 2 are White's short and long castling, 4
// and 8 Black's. Both end squares count, whatever piece moves. A rook going from a1 to a8 clears 2
// and 8, so 15 becomes 5, and e1 to e8 clears everything.
TEST_F(MoveDatabase, CastlingMasks) {
    struct Case {
        const char *from, *to;
        int piece, captured, mask;
    } cases[] = {{"h1", "h2", ROOK, 0, 14},  {"e1", "f1", KING, 0, 12}, {"b7", "a8", BISHOP, ROOK + 8, 7},
                 {"a1", "a8", ROOK, 0, 5},   {"e1", "e8", ROOK, 0, 0},  {"b1", "c3", KNIGHT, 0, 15},
                 {"e8", "d7", KING + 8, 0, 3}, {"h8", "h5", ROOK + 8, 0, 11}};
    for (const Case& c : cases) {
        // A captured code of 0 has type 0 and leaves the base pointer, which is the quiet move.
        const Move* m = move_lookup[square_named(c.from)][square_named(c.to)][c.piece] + piece_type(c.captured);
        EXPECT_EQ(m->castling_mask, c.mask) << c.from << c.to;
    }
    EXPECT_EQ(move_database[0].castling_mask, 12);
    EXPECT_EQ(move_database[1].castling_mask, 12);
    EXPECT_EQ(move_database[2].castling_mask, 3);
    EXPECT_EQ(move_database[3].castling_mask, 3);
}

TEST_F(MoveDatabase, CaptureScoresAndMasks) {
    const Move* pxq = move_lookup[square_named("d4")][square_named("e5")][WP] + QUEEN;
    // The scores rank by victim first: 100 * 900 + 800 for pawn takes queen, 100 * 100 + 0 for
    // queen takes pawn. King takes pawn does not follow this pattern and gets only 900.
    EXPECT_EQ(pxq->capture_score, 90800);
    const Move* qxp = move_lookup[square_named("d4")][square_named("e5")][WQ] + PAWN;
    EXPECT_EQ(qxp->capture_score, 10000);
    const Move* kxp = move_lookup[square_named("d4")][square_named("e5")][KING] + PAWN;
    EXPECT_EQ(kxp->capture_score, 900);
    const Move* quiet = move_lookup[square_named("d4")][square_named("e5")][WQ];
    EXPECT_EQ(quiet->capture_score, 0);
    EXPECT_EQ(quiet->capture_square, 0u);
    EXPECT_EQ(quiet->from_to, squares_named({"d4", "e5"}));
    EXPECT_EQ(quiet->countermove, nullptr);
    EXPECT_EQ(quiet->history, 0);
}

// Each delta kind against the difference of piece keys it stands for.
TEST_F(MoveDatabase, KeyDeltas) {
    auto p = [](int code, const char* s) { return piece_square_keys[code][square_named(s)]; };
    const Move& castle = move_database[0];
    // One XOR with the delta must carry the key across the whole move, so it holds both squares of
    // king and rook plus the change of side.
    EXPECT_EQ(castle.key_delta, p(KING, "e1") ^ p(KING, "g1") ^ p(ROOK, "h1") ^ p(ROOK, "f1") ^ side_key);
    // The pawn key covers pawns and kings only, which is why the rook's terms are missing here.
    EXPECT_EQ(castle.pawn_key_delta, p(KING, "e1") ^ p(KING, "g1") ^ side_key);
    const Move& ep = *move_lookup[square_named("e4")][square_named("d3")][BP];
    // The captured pawn is removed from d4, beside the capturer, and not from the target square
    // d3.
    EXPECT_EQ(ep.key_delta, p(BP, "e4") ^ p(BP, "d3") ^ p(WP, "d4") ^ side_key);
    EXPECT_EQ(ep.pawn_key_delta, ep.key_delta);
    const Move& promo = move_lookup[square_named("g7")][square_named("h8")][WP][4 * ROOK + 3];
    EXPECT_EQ(promo.key_delta, p(WP, "g7") ^ p(WQ, "h8") ^ p(ROOK + 8, "h8") ^ side_key);
    // A promotion takes the pawn out of the pawn key, and the new queen does not enter it.
    EXPECT_EQ(promo.pawn_key_delta, p(WP, "g7") ^ side_key);
    const Move& nxp = move_lookup[square_named("c3")][square_named("d5")][WN][PAWN];
    EXPECT_EQ(nxp.key_delta, p(WN, "c3") ^ p(WN, "d5") ^ p(BP, "d5") ^ side_key);
    EXPECT_EQ(nxp.pawn_key_delta, p(BP, "d5") ^ side_key);
    const Move& nxn = move_lookup[square_named("c3")][square_named("d5")][WN][KNIGHT];
    // With neither a pawn nor a king involved, only the side to move changes the pawn key.
    EXPECT_EQ(nxn.pawn_key_delta, side_key);
    const Move& kxq = move_lookup[square_named("e1")][square_named("e2")][KING][QUEEN];
    EXPECT_EQ(kxq.pawn_key_delta, p(KING, "e1") ^ p(KING, "e2") ^ side_key);
    EXPECT_EQ(kxq.key_delta, kxq.pawn_key_delta ^ p(BQ, "e2"));
}

}  // namespace
