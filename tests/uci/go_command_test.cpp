// "go" handing its search to the real search thread.
#include "search/search_run_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class GoHandOver : public WholeSearchTest {
protected:
    void SetUp() override {
        WholeSearchTest::SetUp();
        start_as_new_engine();
        handle_position("position startpos");
        engine_control.quit_requested.store(0);
        ASSERT_TRUE(start_thread(search_thread_main));
        thread_running = true;
    }
    void TearDown() override {
        if (thread_running) {
            engine_control.quit_requested.store(1);
            join_thread();
            engine_control.quit_requested.store(0);
        }
        WholeSearchTest::TearDown();
    }
    bool thread_running = false;
};

// A "stop" that comes just as a search ends finds no search to stop and leaves
// its flag set after the search thread has cleared it; the next "go" must
// still search to its limit.
TEST_F(GoHandOver, AStaleStopDoesNotEndTheNextSearch) {
    testing::internal::CaptureStdout();
    // Once a first search is over, the search thread is in its loop, past the
    // clear it makes when it starts.
    handle_go("go depth 1");
    wait_for_engine_state(ENGINE_WAITING);
    engine_control.stop_requested.store(1);
    handle_go("go depth 4");
    wait_for_engine_state(ENGINE_WAITING);
    std::istringstream output(testing::internal::GetCapturedStdout());

    // The depths of the second search's "info score" lines: those after the first bestmove.
    int bestmoves = 0;
    std::vector<int> depths;
    for (std::string line; std::getline(output, line);) {
        const size_t depth = line.find(" depth ");
        if (line.starts_with("bestmove ")) ++bestmoves;
        else if (bestmoves == 1 && line.starts_with("info score ") && depth != std::string::npos)
            depths.push_back(std::stoi(line.substr(depth + 7)));
    }
    EXPECT_EQ(bestmoves, 2);
    ASSERT_FALSE(depths.empty()) << "the second search printed no info score line";
    EXPECT_EQ(depths.back(), 4);
}

}  // namespace
