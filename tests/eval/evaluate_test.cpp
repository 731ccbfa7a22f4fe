/*
 * Checks the evaluation on fixed positions and in random games, mainly by colour symmetry: a
 * position and its flipped copy must score the same for the side to move. The tests set up the one
 * global board, evaluate it, and then read the sums, phase and attack sets left behind in its ply
 * record. Each evaluation writes to that same record, so whatever is compared across two
 * evaluations is copied out before the second. Fixed scores in the later tests pin down single
 * terms.
 */
#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include "board/evasions.h"
#include "board/geometry.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "eval/eval_record.h"
#include "eval/engine_setup.h"
#include "eval/pawns.h"

namespace {

// A reference into the global board, not a snapshot: the next evaluation changes what it shows.
EvalRecord& ply_record() { return board.plies[1].eval; }

// The score is from the side to move's point of view. The board stays set up afterwards, so
// callers can go on to read ply_record().
int32_t full_score(const char* fen) {
    set_fen(fen);
    return evaluate_full(&board, &ply_record());
}

// The set includes pawn endings, an en-passant square, castling rights, three queens on one side,
// and either side to move.
const char* const VARIED_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "2kr3r/ppp2ppp/2n5/3qp3/3P4/2P1BN2/PP3PPP/R2Q1RK1 b - -",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
    "8/5pk1/6p1/1P5p/7P/6P1/5PK1/8 b - -",
    "8/8/3k4/3P4/8/8/1p3K2/8 w - -",
    "4k3/RR6/8/8/8/8/6pp/4K3 b - -",
    "6k1/5ppp/8/3N4/8/1b6/5PPP/6K1 w - -",
    "1r4k1/1P3ppp/8/8/8/8/5PPP/2R3K1 w - -",
    "3q2k1/6pp/8/8/8/8/1Q4PP/QQ4K1 w - -",
    "r1b2rk1/pp1n1ppp/2p1p3/q2pP3/1b1P4/2NB1N2/PPPQ1PPP/R3K2R w KQ -",
    "8/8/8/4k3/8/8/2B5/1N2K3 b - -",
};

TEST(FullEvaluation, StartPositionIsZeroForEitherSide) {
    EXPECT_EQ(full_score("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"), 0);
    // 16 pawns at 2, 4 knights at 6, 4 bishops at 12, 4 rooks at 16 and 2 queens at 44: 32 + 24 +
    // 48 + 64 + 88 = 256.
    EXPECT_EQ(ply_record().phase, 256);
    EXPECT_EQ(full_score("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"), 0);
}

TEST(FullEvaluation, FlippedPositionScoresTheSameForTheSideToMove) {
    for (const char* fen : VARIED_POSITIONS) {
        int32_t score = full_score(fen);
        // Has to be a copy, since evaluating the flipped board overwrites the record.
        EvalRecord before = ply_record();
        flip_board();
        int32_t flipped = evaluate_full(&board, &ply_record());
        EXPECT_EQ(flipped, score) << fen;
        if (board.key != board.pawn_king_key) {  // the sums exist off the pawn-ending path
            // mg and eg are kept from white's point of view, so they change sign, while the
            // returned score follows the mover and does not.
            EXPECT_EQ(ply_record().mg, -before.mg) << fen;
            EXPECT_EQ(ply_record().eg, -before.eg) << fen;
        }
        int32_t flipped_entry = evaluate_position(&ply_record());
        // A second flip brings the original position back, so the next call scores it with the
        // same entry point as its mirror image.
        flip_board();
        EXPECT_EQ(evaluate_position(&ply_record()), flipped_entry) << fen;
    }
}

// Plays a pseudo-random legal move; false when there is none.
bool play_random_move(uint64_t& seed, UndoRecord& undo) {
    MoveList list{};
    // In check the moves come from the evasion generator instead of the ordinary one.
    if (board.checkers_count) generate_evasions(board, list);
    else generate_moves(list);
    // Must come before the modulo below, which would divide by zero.
    if (list.count == 0) return false;
    // Unsigned 64-bit arithmetic wraps the same way on every build, so the games are reproducible.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    int first = static_cast<int>((seed >> 33) % static_cast<uint64_t>(list.count));
    // Generated moves may still be illegal and make_move refuses those, so the list is tried in a
    // circle: with 5 moves and first = 3 the order is 3, 4, 0, 1, 2.
    for (int i = 0; i < list.count; ++i)
        if (make_move(board, list.pinned, list.moves[(first + i) % list.count], undo)) return true;
    return false;
}

TEST(FullEvaluation, RandomGamesStayColourSymmetric) {
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
    };
    // Never reset between games, so the ten games from each start take different courses.
    uint64_t seed = 12345;
    int positions = 0;
    for (int game = 0; game < 40; ++game) {
        set_fen(starts[game % 4]);
        UndoRecord undo;
        for (int ply = 0; ply < 80 && play_random_move(seed, undo); ++ply) {
            int32_t score = evaluate_position(&ply_record());
            int32_t full = evaluate_full(&board, &ply_record());
            flip_board();
            ASSERT_EQ(evaluate_position(&ply_record()), score) << "game " << game << " ply " << ply;
            ASSERT_EQ(evaluate_full(&board, &ply_record()), full) << "game " << game << " ply " << ply;
            // Without flipping back, the game would go on from the mirrored position.
            flip_board();
            ++positions;
        }
    }
    // Guards against games that end so early that hardly anything is compared; the upper limit is
    // 40 x 80 = 3200.
    EXPECT_GT(positions, 1000);
}

TEST(FullEvaluation, OtherSideToMoveNegatesWithoutFreePassers) {
    const char* pairs[][2] = {
        {"r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ -",
         "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R b KQ -"},
        {"6k1/5ppp/8/3N4/8/1b6/5PPP/6K1 w - -", "6k1/5ppp/8/3N4/8/1b6/5PPP/6K1 b - -"},
    };
    // Only the mover differs within a pair, so exact negation shows that no bonus for having the
    // move enters these scores.
    for (auto& pair : pairs) EXPECT_EQ(full_score(pair[0]), -full_score(pair[1])) << pair[0];
}

TEST(FullEvaluation, FreePasserKingRaceDependsOnTheMover) {
    // The free d5 passer (v = 60): the black king is one step further from d8
    // than the white king, which earns v / 4 in the endgame only when white
    // is to move.
    full_score("8/8/4K3/1k1P4/8/8/8/7R w - -");
    int32_t eg_white_to_move = ply_record().eg;
    full_score("8/8/4K3/1k1P4/8/8/8/7R b - -");
    // The white king on e6 is two steps from d8 and the black king on b5 three. That lead of one
    // counts 60 / 4 = 15 with white to move and nothing with black to move.
    EXPECT_EQ(eg_white_to_move - ply_record().eg, 15);
}

TEST(FullEvaluation, PawnEndingUsesThePawnTableScoreAlone) {
    set_fen("6k1/8/8/4P3/8/8/8/6K1 w - -");
    // A value no evaluation yields, so the check below can tell whether the phase was written.
    ply_record().phase = -1;
    int32_t score = evaluate_full(&board, &ply_record());
    // Passed pawn value 60 plus endgame square value 93 for e5; the kings cancel out.
    EXPECT_EQ(score, 153);
    EXPECT_EQ(ply_record().score, 153);
    EXPECT_EQ(ply_record().phase, -1);  // not computed on this path

    // An en-passant capture on the board keeps the position off that path.
    set_fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3");
    ASSERT_NE(board.key, board.pawn_king_key);
    evaluate_full(&board, &ply_record());
    // Two pawns at 2 each: the phase is computed again on the ordinary path.
    EXPECT_EQ(ply_record().phase, 4);
}

TEST(FullEvaluation, TwoRooksOnTheSeventhCountOnce) {
    // Rooks a7 and b7 (black king h8): mobility a7 10+12, b7 10+15, squares
    // 527 + 527, seventh rank +10 once; both rooks hit g7 and h7, and the bare
    // king's missing shelter seeds 50: (160 + 50) x 64 / 128 = 105.
    EXPECT_EQ(full_score("7k/RR6/8/8/8/8/8/K7 w - -"), 1188);
    EXPECT_EQ(ply_record().mg, 1111 + 105);
    EXPECT_EQ(ply_record().eg, 10 + 35 + 40 + 1100);
    EXPECT_EQ(ply_record().king_attackers[1], 2);
    EXPECT_EQ(ply_record().king_attack_weight[1], 210);
    // The attack counts above are indexed by the black king under attack, this one by white, whose
    // middlegame sum it raises.
    EXPECT_EQ(ply_record().king_danger[0], 105);
}

TEST(FullEvaluation, TaperedScoreTruncatesTowardZeroAndExtrapolates) {
    // The formula is (mg x phase + eg x (256 - phase)) / 256. A right shift would round -255 / 256
    // down to -1, and mirrored positions would no longer score exactly opposite sums.
    EXPECT_EQ(tapered_score(-1, 0, 255), 0);    // -255 / 256
    EXPECT_EQ(tapered_score(-2, -1, 1), -1);    // -257 / 256
    EXPECT_EQ(tapered_score(1, 0, 255), 0);
    EXPECT_EQ(tapered_score(255, 0, 256), 255);
    // Above 256 the endgame sum enters with a negative weight.
    EXPECT_EQ(tapered_score(100, 50, 300), 108);

    // Three extra queens push the phase past 256.
    full_score("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RQBQKQQR w KQkq -");
    // 16 pawns, 2 knights, 3 bishops, 4 rooks, 5 queens.
    EXPECT_EQ(ply_record().phase, 32 + 12 + 36 + 64 + 220);
}

TEST(FullEvaluation, RecordHoldsTheAttackSets) {
    full_score("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    // A reference, because the next checks compare addresses inside the record itself.
    const EvalRecord& r = ply_record();
    EXPECT_EQ(r.all_attacks[0], &r.attacks[0]);
    EXPECT_EQ(r.all_attacks[1], &r.attacks[8]);
    EXPECT_EQ(r.attacks[PAWN], 0xFFULL << 16);
    // D2 and E2 hold white's own pawns: attack sets include the squares of friendly pieces.
    EXPECT_EQ(r.attacks[KNIGHT], (1ULL << A3) | (1ULL << C3) | (1ULL << F3) | (1ULL << H3) | (1ULL << D2) |
                                     (1ULL << E2));
    EXPECT_EQ(r.king_zone[0], king_zones[E1]);
    uint64_t white = 0;
    // Starts at KNIGHT because the pawn attacks have a set of their own and are not part of the
    // union in attacks[0].
    for (int code = KNIGHT; code <= KING; ++code) white |= r.attacks[code];
    EXPECT_EQ(r.attacks[0], white);
}

}  // namespace
