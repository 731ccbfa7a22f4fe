// The node search on small positions: hand-off at the horizon, reverse futility,
// the null move's material rule, draws and positions without a move.
#include "board/position_test_support.h"

#include "eval/endgame.h"
#include "search/hash_table.h"
#include "search/node_search.h"
#include "search/search_constants.h"
#include "search/search_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int PLY = 2;

class NodeSearch : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        engine_control.stop_requested.store(0);
        // No time rule may cut these searches short.
        engine_control.limits.infinite = 1;
        seldepth = 100;  // no seldepth lines from these tests
    }
    void TearDown() override {
        engine_control.limits.infinite = 0;
        seldepth = 0;
    }

    // Sets the position as the node at ply 2 below a PV node and returns its
    // static score.
    int enter(const std::string& fen, int halfmove_clock = 0) {
        set_test_position(fen);
        board.halfmove_clock = static_cast<uint8_t>(halfmove_clock);
        clear_hash_table();
        PlyRecord& parent = board.plies[PLY - 1];
        parent.node_type = NODE_PV;
        parent.reduction = 1;
        parent.current_move = nullptr;
        search_nodes = quiescence_nodes = 0;
        cutoff_count = first_move_cutoffs = 0;
        return evaluate_position(&board.plies[PLY].eval);
    }

    static uint64_t nodes() { return search_nodes + quiescence_nodes; }
};

TEST_F(NodeSearch, HorizonHandsOverUncountedUnlessInCheck) {
    enter("4k3/8/8/8/8/8/8/3QK3 w - -");
    search_node(PLY, 0, -SCORE_INFINITE, SCORE_INFINITE);
    EXPECT_EQ(search_nodes, 0u);
    EXPECT_GT(quiescence_nodes, 0u);

    // In check the node is searched in full at depth 0.
    enter("4k3/8/8/8/8/8/4r3/3QK3 w - -");
    search_node(PLY, 0, -SCORE_INFINITE, SCORE_INFINITE);
    EXPECT_GE(search_nodes, 1u);
}

TEST_F(NodeSearch, ReverseFutilityReturnsTheMarginedStaticScore) {
    const std::string ahead = "4k3/8/8/8/8/8/8/3QK3 w - -";
    for (int depth = 1; depth <= 3; ++depth) {
        const int margined = enter(ahead) - 50 * depth;
        EXPECT_EQ(search_node(PLY, depth, margined - 1, margined), margined) << depth;
        EXPECT_EQ(nodes(), 1u) << depth;
        EXPECT_EQ(cutoff_count, 0u) << depth;
    }

    // Cases in which it must not act: the node then searches its moves.
    struct Case {
        const char* what;
        const char* fen;
        int depth;
        bool open_window;
    };
    const Case cases[] = {
        {"open window", "4k3/8/8/8/8/8/8/3QK3 w - -", 1, true},
        {"depth 4", "4k3/8/8/8/8/8/8/3QK3 w - -", 4, false},
        {"in check", "4k3/8/8/8/8/8/4r3/3QK3 w - -", 1, false},
    };
    for (const Case& c : cases) {
        const int margined = enter(c.fen) - 50 * c.depth;
        search_node(PLY, c.depth, c.open_window ? margined - 10 : margined - 1, margined);
        EXPECT_GT(nodes(), 1u) << c.what;
    }
    // A beta beyond the mate threshold.
    enter(ahead);
    search_node(PLY, 1, -9999801, -9999800);
    EXPECT_GT(nodes(), 1u) << "mate-range beta";
}

TEST_F(NodeSearch, NullMoveNeedsFourPiecesBesidesPawns) {
    // Depth 4 with a null window: no reverse futility, no internal deepening.
    // A null-move cutoff stores a lower bound without a move, a cutoff of the
    // move loop one with the move.
    struct Case {
        const char* fen;
        bool null_move;
    };
    const Case cases[] = {
        {"4k3/pppppppp/8/8/8/8/8/1BRQK3 w - -", true},  // king, queen, rook, bishop
        {"4k3/pppppppp/8/8/8/8/8/2RQK3 w - -", false},  // king, queen, rook
    };
    for (const Case& c : cases) {
        enter(c.fen);
        const int v = search_node(PLY, 4, -1, 0);
        ASSERT_GE(v, 0) << c.fen;
        const HashEntry* entry = probe_hash(board.key);
        ASSERT_NE(entry, nullptr) << c.fen;
        EXPECT_EQ(entry->bound, BOUND_LOWER) << c.fen;
        EXPECT_EQ(entry->best_move == nullptr, c.null_move) << c.fen;
        EXPECT_EQ(cutoff_count == 0, c.null_move) << c.fen;
    }
}

TEST_F(NodeSearch, NoMoveAndDrawRules) {
    struct Case {
        const char* fen;
        int halfmove_clock;
        int expected;
    };
    const Case cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - -", 0, 0},                      // stalemate
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", 0, PLY - MATE_SCORE},    // checkmate
        {"r3k3/8/8/8/8/8/8/4K2R w - -", 100, 0},                    // fifty moves
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", 100, PLY - MATE_SCORE},  // mated all the same
    };
    for (const Case& c : cases) {
        enter(c.fen, c.halfmove_clock);
        EXPECT_EQ(search_node(PLY, 3, -SCORE_INFINITE, SCORE_INFINITE), c.expected) << c.fen;
        EXPECT_EQ(board.plies[PLY].pv_end, PLY) << c.fen;
    }
}

}  // namespace
