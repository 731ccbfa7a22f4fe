// The quiescence layers: quiet-check generation, stand pat, mates and draws.
#include "board/position_test_support.h"

#include "board/make_move.h"
#include "eval/endgame.h"
#include "search/hash_table.h"
#include "search/quiescence.h"
#include "search/search_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> quiet_checks_of(const std::string& fen) {
    set_test_position(fen);
    MoveList list{};
    list.pinned = find_pinned_pieces(board);
    append_quiet_checks(board, list);
    return move_texts(list);
}

TEST(QuietChecks, GroupsInOrder) {
    // Double pushes, rook, bishop and queen checks onto empty squares; the queen's
    // rook-line targets come before its bishop-line ones.
    EXPECT_EQ(joined(quiet_checks_of("8/8/8/2k5/7B/8/1P1P4/RN2K2Q w - -")),
              "b2b4 d2d4 a1a5 h4f2 h4e7 h1g1 h1d5 h1c6");
}

TEST(QuietChecks, PushesKnightsAndPins) {
    EXPECT_EQ(joined(quiet_checks_of("8/8/3k4/8/2P1P3/8/8/4K3 w - -")), "c4c5 e4e5");
    EXPECT_EQ(joined(quiet_checks_of("4k3/8/8/8/4N3/8/8/4K3 w - -")), "e4d6 e4f6");
    // Pinned by the rook on e7: the knight gives no check.
    EXPECT_EQ(joined(quiet_checks_of("4k3/4r3/8/8/4N3/8/8/4K3 w - -")), "");
    // Moving the knight would only discover the rook's check: not generated.
    EXPECT_EQ(joined(quiet_checks_of("4k3/8/8/8/8/4N3/4R3/4K3 w - -")), "");
    // Black pawns push downward.
    EXPECT_EQ(joined(quiet_checks_of("4k3/3p4/8/8/4K3/8/8/8 b - -")), "d7d5");
    // A pinned rook is generated (make_move refuses it later).
    EXPECT_EQ(joined(quiet_checks_of("k7/8/8/8/8/2b5/1R6/K7 w - -")), "b2a2 b2b8");
}

class QuiescenceSearch : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        engine_control.stop_requested.store(0);
        quiescence_nodes = 0;
        seldepth = 100;  // no seldepth lines from these tests
    }
    void TearDown() override { seldepth = 0; }

    int run(int (*layer)(Board&, int, int, int, int), const std::string& fen, int alpha, int beta) {
        set_test_position(fen);
        evaluate_position(&board.plies[2].eval);
        return layer(board, 2, 0, alpha, beta);
    }
};

TEST_F(QuiescenceSearch, StandPatAtOrAboveBetaIsReturnedItself) {
    // White is a queen up with nothing hanging.
    const std::string fen = "4k3/8/8/8/8/8/8/3QK3 w - -";
    for (auto layer : {quiescence, quiescence_with_checks}) {
        const int v = run(layer, fen, -100, 50);
        EXPECT_EQ(v, board.plies[2].eval.score);
        EXPECT_GT(v, 50);
    }
}

TEST_F(QuiescenceSearch, CheckmatedSideScoresPlyMinusMate) {
    const std::string mated = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";
    for (auto layer : {quiescence, quiescence_with_checks}) {
        EXPECT_EQ(run(layer, mated, -99999999, 99999999), 2 - MATE_SCORE);
        EXPECT_EQ(board.plies[2].pv_end, 2);
    }
}

TEST_F(QuiescenceSearch, ChecksFindAMateInOneThatCapturesAlone) {
    // Ra8 mates; no capture is available, so only the check phase sees it.
    const std::string fen = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";
    EXPECT_EQ(run(quiescence_with_checks, fen, -99999999, 99999999), MATE_SCORE - 3);
    EXPECT_EQ(move_to_text(board.plies[2].pv[2]), std::string("a1a8"));
    EXPECT_LT(run(quiescence, fen, -99999999, 99999999), 1000);
}

TEST_F(QuiescenceSearch, FiftyMoveRuleDrawsUnlessMated) {
    struct Case {
        const char* fen;
        int clock;
        int score;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/3QK3 w - -", 100, 0},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", 100, 2 - MATE_SCORE},
    };
    for (const Case& c : cases) {
        set_test_position(c.fen);
        board.halfmove_clock = static_cast<uint8_t>(c.clock);
        evaluate_position(&board.plies[2].eval);
        EXPECT_EQ(quiescence_with_checks(board, 2, 0, -99999999, 99999999), c.score) << c.fen;
    }
}

TEST_F(QuiescenceSearch, OnlyTheCaptureOnlyLayerDropsLosingCaptures) {
    // Rook takes a knight that a pawn defends: the exchange test rejects it.
    // White has no quiet check, so the capture is the only move either way.
    const std::string fen = "7k/8/2p5/3n4/8/8/8/3RK3 w - -";
    run(quiescence, fen, -99999999, 99999999);
    EXPECT_EQ(quiescence_nodes, 1u);
    quiescence_nodes = 0;
    run(quiescence_with_checks, fen, -99999999, 99999999);
    EXPECT_GT(quiescence_nodes, 1u);
}

TEST_F(QuiescenceSearch, TableEntriesOfTheLayerWithChecks) {
    // A cutoff of the capture phase writes nothing: rook takes the loose queen.
    clear_hash_table();
    EXPECT_GE(run(quiescence_with_checks, "4k3/8/8/3q4/8/8/8/3RK3 w - -", -1, 0), 0);
    EXPECT_EQ(probe_hash(board.key), nullptr);

    // A cutoff of the check phase writes a lower bound with its move, the mate
    // held relative to the node (ply 2).
    clear_hash_table();
    EXPECT_EQ(run(quiescence_with_checks, "6k1/5ppp/8/8/8/8/8/R5K1 w - -", 8999999, 9000000), MATE_SCORE - 3);
    const HashEntry* entry = probe_hash(board.key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->bound, BOUND_LOWER);
    EXPECT_EQ(entry->score, MATE_SCORE - 1);
    EXPECT_EQ(std::string(move_to_text(entry->best_move)), "a1a8");
    EXPECT_EQ(entry->depth, 0);

    // A result above the entry alpha without a cutoff is exact.
    clear_hash_table();
    const int v = run(quiescence_with_checks, "4k3/8/8/8/8/8/8/R3K3 w - -", -99999999, 99999999);
    entry = probe_hash(board.key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->bound, BOUND_EXACT);
    EXPECT_EQ(entry->score, v);
}

TEST_F(QuiescenceSearch, StopFlagReturnsTheStaticScoreWithoutCounting) {
    engine_control.stop_requested.store(1);
    const int v = run(quiescence_with_checks, "4k3/8/8/8/8/8/8/3QK3 w - -", -99999999, 99999999);
    EXPECT_EQ(v, board.plies[2].eval.score);
    EXPECT_EQ(quiescence_nodes, 0u);
    engine_control.stop_requested.store(0);
}

}  // namespace
