// The "info score" and "bestmove" lines and the periodic time check.
#include "board/position_test_support.h"

#include "platform/os_layer.h"
#include "search/hash_table.h"
#include "search/search_output.h"
#include "search/search_stack.h"
#include "uci/go_command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the text that the search prints and the moment when the clock stops it. Each test writes
// the global search state directly (the root line, node counters, ticks and limits), runs one
// output function with stdout captured, and compares the text or the stop flag afterwards. That
// state outlives a test, so the fixtures put back what they changed. Elapsed time is simulated by
// moving the start and report ticks into the past, so no test has to wait.
template <typename Send>
std::string captured(Send send) {
    testing::internal::CaptureStdout();
    send();
    return testing::internal::GetCapturedStdout();
}

// The mate texts fit a count of plies down from 10000000, two to a move and rounded up: 9999999
// and 9999998 are 1 and 2 plies away and give mate 1, 9999997 is 3 away and gives mate 2. At 255
// away, 9999745 is printed as a plain cp score, for either sign.
TEST(SearchOutput, ScoreTexts) {
    struct Case {
        int32_t score;
        const char* text;
    };
    const Case cases[] = {
        {9999999, "mate 1"},   {9999997, "mate 2"},    {9999998, "mate 1"},  {-9999998, "mate -1"},
        {-9999996, "mate -2"}, {9999745, "cp 9999745"}, {-9999745, "cp -9999745"}, {0, "cp 0"}, {-37, "cp -37"},
    };
    for (const Case& c : cases) EXPECT_EQ(score_text(c.score), c.text) << c.score;
}

class RootLine : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs and then sets pv_end to
    // the initial 0 of saved_end.
    void SetUp() override {
        set_test_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
        MoveList list = generate_for_position();
        e2e4 = find_generated(list, "e2e4");
        ASSERT_NE(e2e4, nullptr);
        saved_end = board.plies[0].pv_end;
    }
    void TearDown() override {
        board.plies[0].pv_end = saved_end;
        engine_control.uci_chess960.store(0);
    }
    Move* e2e4 = nullptr;
    int32_t saved_end = 0;
};

TEST_F(RootLine, BestmoveNamesThePonderMoveOnlyWithASecondMove) {
    PlyRecord& root = board.plies[0];
    root.pv[0] = e2e4;
    // Which move stands here does not matter: the expected text is derived from the same entry
    // through move_to_text.
    root.pv[1] = &move_database[FIRST_BLACK_PIECE_MOVE];
    // pv_end is the index just past the last valid move. With 1, the entry already stored in pv[1]
    // must be ignored, so no ponder move appears.
    root.pv_end = 1;
    EXPECT_EQ(captured([] { send_bestmove(); }), "bestmove e2e4\n");
    root.pv_end = 2;
    const std::string second = move_to_text(root.pv[1]);
    EXPECT_EQ(captured([] { send_bestmove(); }), "bestmove e2e4 ponder " + second + "\n");
    // Without a root move the line must still be sent, with 0000 in place of a move.
    root.pv[0] = nullptr;
    root.pv_end = 1;
    EXPECT_EQ(captured([] { send_bestmove(); }), "bestmove 0000\n");
}

TEST_F(RootLine, InfoScoreLineLayout) {
    PlyRecord& root = board.plies[0];
    root.pv[0] = e2e4;
    root.pv_end = 1;
    // The line reports the sum of both counters, 1200 + 34 = 1234.
    search_nodes = 1200;
    quiescence_nodes = 34;
    seldepth = 9;
    search_start_tick = clock_ms();
    // Only the start and the end of the line are compared, because the time between them depends
    // on the clock.
    const std::string line = captured([] { send_search_info(9999997, 7); });
    EXPECT_TRUE(line.starts_with("info score mate 2 time ")) << line;
    EXPECT_TRUE(line.ends_with(" depth 7 seldepth 9 nodes 1234 pv e2e4\n")) << line;
    // An empty line keeps the word pv and the space after it.
    root.pv_end = 0;
    EXPECT_TRUE(captured([] { send_search_info(-20, 3); }).ends_with("nodes 1234 pv \n"));
}

TEST_F(RootLine, Chess960CastlingIsKingTakesRook) {
    set_test_position("rnbqk2r/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
    MoveList list = generate_for_position();
    Move* castle = nullptr;
    // The move is found by its kind, since its text depends on the option under test. The
    // queenside is still blocked, so only kingside castling can match.
    for (int i = 0; i < list.count; ++i)
        if (list.moves[i]->kind == MOVE_CASTLE) castle = list.moves[i];
    ASSERT_NE(castle, nullptr);
    board.plies[0].pv[0] = castle;
    board.plies[0].pv_end = 1;
    // The same move is printed both ways, so the notation is chosen from the flag at the time of
    // output.
    engine_control.uci_chess960.store(1);
    EXPECT_EQ(captured([] { send_bestmove(); }), "bestmove e1h1\n");
    engine_control.uci_chess960.store(0);
    EXPECT_EQ(captured([] { send_bestmove(); }), "bestmove e1g1\n");
}

class TimeCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        saved_mask = node_check_mask;
        parse_go_limits("go", engine_control.limits);  // every limit cleared
        engine_control.stop_requested.store(0);
        engine_control.show_current_line.store(0);
    }
    void TearDown() override {
        node_check_mask = saved_mask;
        engine_control.stop_requested.store(0);
        parse_go_limits("go", engine_control.limits);
        abort_time = 0;
    }
    uint64_t saved_mask = 0;
};

TEST_F(TimeCheck, ReportAdaptsTheNodeInterval) {
    struct Case {
        int32_t calls;
        uint64_t mask_after;
    };
    // From 0x7fff, 250 calls since the last report widen the mask by one bit, 50 calls narrow it
    // by one bit, and 150 leave it alone.
    const Case cases[] = {{250, 0xffff}, {50, 0x3fff}, {150, 0x7fff}};
    for (const Case& c : cases) {
        node_check_mask = 0x7fff;
        engine_control.limits.depth = 5;  // never aborts
        search_start_tick = clock_ms() - 5000;
        // Two seconds without a report make one due in this call.
        last_report_tick = clock_ms() - 2000;
        check_calls_since_report = c.calls - 1;  // this call is counted too
        const std::string out = captured([] { check_time_and_report(3); });
        EXPECT_EQ(node_check_mask, c.mask_after) << c.calls;
        EXPECT_EQ(check_calls_since_report, 0);
        EXPECT_TRUE(out.starts_with("info hashfull ")) << out;
        EXPECT_NE(out.find("\ninfo nodes "), std::string::npos) << out;
    }
    // A single call would narrow the mask, but 0 has no bit left to give up and must stay 0.
    node_check_mask = 0;
    check_calls_since_report = 0;
    last_report_tick = clock_ms() - 2000;
    captured([] { check_time_and_report(1); });
    EXPECT_EQ(node_check_mask, 0u);
}

TEST_F(TimeCheck, NoReportWithinTheIntervalAndCurrentLineOnRequest) {
    // With a report made just now the call prints nothing, yet it is still counted for the next
    // adjustment.
    last_report_tick = clock_ms();
    engine_control.limits.depth = 5;
    check_calls_since_report = 0;
    EXPECT_EQ(captured([] { check_time_and_report(2); }), "");
    EXPECT_EQ(check_calls_since_report, 1);

    engine_control.show_current_line.store(1);
    last_report_tick = clock_ms() - 2000;
    EXPECT_TRUE(captured([] { check_time_and_report(0); }).ends_with("\ninfo currline\n"));
    engine_control.show_current_line.store(0);
}

TEST_F(TimeCheck, AbortOnlyOnTheClock) {
    // 150 ms have passed against an abort time of 100. SetUp cleared every limit, so the clock
    // alone decides.
    search_start_tick = clock_ms() - 150;
    last_report_tick = clock_ms();
    abort_time = 100;
    const std::string out = captured([] { check_time_and_report(4); });
    EXPECT_TRUE(out.starts_with("info string Abort **NOW** : Abort Time = 100, Search Time = ")) << out;
    EXPECT_EQ(engine_control.stop_requested.load(), 1);

    // The abort left the flag set. It is cleared so that the second check shows whether pondering
    // holds back the same overdue clock.
    engine_control.stop_requested.store(0);
    engine_control.limits.ponder.store(1);
    EXPECT_EQ(captured([] { check_time_and_report(4); }), "");
    EXPECT_EQ(engine_control.stop_requested.load(), 0);
}

// Once the abort time has passed, a time limit on the line ends the search in
// the middle of an iteration, whatever depth, node or mate limit comes with it;
// without one those limits ignore the clock, and pondering and "infinite" never
// end on time.
TEST_F(TimeCheck, AbortBesideADepthNodeOrMateLimitOnlyWithATimeLimit) {
    struct Case {
        const char* name;
        int32_t depth;
        uint64_t nodes;
        int32_t mate;
        int32_t timed;
        int32_t ponder;
        int32_t infinite;
        bool aborts;
    };
    // The first six rows set each limit once with a time limit and once without. The last four
    // keep the time limit, so only pondering or infinite can prevent the abort.
    const Case cases[] = {
        {"depth and a time limit", 40, 0, 0, 1, 0, 0, true},
        {"nodes and a time limit", 0, 500000000, 0, 1, 0, 0, true},
        {"mate and a time limit", 0, 0, 12, 1, 0, 0, true},
        {"depth alone", 40, 0, 0, 0, 0, 0, false},
        {"nodes alone", 0, 500000000, 0, 0, 0, 0, false},
        {"mate alone", 0, 0, 12, 0, 0, 0, false},
        {"pondering with a time limit", 0, 0, 0, 1, 1, 0, false},
        {"pondering with depth and a time limit", 40, 0, 0, 1, 1, 0, false},
        {"infinite with a time limit", 0, 0, 0, 1, 0, 1, false},
        {"infinite with depth and a time limit", 40, 0, 0, 1, 0, 1, false},
    };
    SearchLimits& limits = engine_control.limits;
    for (const Case& c : cases) {
        // Every field of the row is written each time, so nothing carries over from the row
        // before.
        limits.depth = c.depth;
        limits.nodes = c.nodes;
        limits.mate = c.mate;
        limits.timed = c.timed;
        limits.ponder.store(c.ponder);
        limits.infinite = c.infinite;
        engine_control.stop_requested.store(0);
        abort_time = 100;
        search_start_tick = clock_ms() - 150;
        last_report_tick = clock_ms();  // no report lines: only the abort can print
        const std::string out = captured([] { check_time_and_report(4); });
        if (c.aborts) {
            EXPECT_TRUE(out.starts_with("info string Abort **NOW** : Abort Time = 100, Search Time = "))
                << c.name << ": " << out;
            EXPECT_EQ(engine_control.stop_requested.load(), 1) << c.name;
        } else {
            EXPECT_EQ(out, "") << c.name;
            EXPECT_EQ(engine_control.stop_requested.load(), 0) << c.name;
        }
    }
}

}  // namespace
