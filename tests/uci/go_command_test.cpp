// "go" handing its search to the real search thread.
#include "search/search_run_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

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
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());

    size_t first_bestmove = lines.size();
    for (size_t i = 0; i < lines.size() && first_bestmove == lines.size(); ++i)
        if (lines[i].starts_with("bestmove ")) first_bestmove = i;
    ASSERT_LT(first_bestmove, lines.size());
    std::vector<int> depths;
    int bestmoves = 0;
    for (size_t i = first_bestmove + 1; i < lines.size(); ++i) {
        if (lines[i].starts_with("bestmove ")) ++bestmoves;
        const size_t depth = lines[i].find(" depth ");
        if (lines[i].starts_with("info score ") && depth != std::string::npos)
            depths.push_back(std::stoi(lines[i].substr(depth + 7)));
    }
    EXPECT_EQ(bestmoves, 1);
    ASSERT_FALSE(depths.empty()) << "the second search printed no info score line";
    EXPECT_EQ(depths.back(), 4);
}

}  // namespace
