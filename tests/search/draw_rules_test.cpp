// Repetition and fifty-move draws.
#include "board/fen.h"
#include "board/initialise.h"
#include "board/position.h"
#include "search/draw_rules.h"
#include "uci/control.h"

#include <gtest/gtest.h>

namespace {

// A position whose history holds `keys` (oldest first) below the current key.
void set_history(const char* fen, int clock, const std::vector<uint64_t>& earlier) {
    if (!engine_control.engine_initialised.load()) initialise_engine();
    set_position_from_fen(fen);
    const uint64_t key = board.key;
    for (size_t i = 0; i < earlier.size(); ++i) game_history[i] = earlier[i];
    game_history_count = static_cast<int32_t>(earlier.size());
    game_history[game_history_count] = key;
    board.halfmove_clock = static_cast<uint8_t>(clock);
}

constexpr const char* QUIET = "4k3/8/8/8/8/8/8/R3K3 w - -";

TEST(DrawByRule, RepetitionAtEvenDistanceFourOrMore) {
    set_history(QUIET, 10, {});
    const uint64_t key = board.key;
    struct Case {
        std::vector<uint64_t> earlier;
        int clock;
        bool draw;
    };
    const Case cases[] = {
        {{key, 1, 2, 3}, 4, true},        // 4 plies back
        {{key, 1, 2, 3}, 3, false},       // clock too low
        {{1, 2, key, 3}, 10, false},      // 2 plies back never counts
        {{key, 1, 2, 3, 4}, 10, false},   // odd distance: other side to move
        {{key, 1, 2, 3, 4, 5}, 6, true},   // 6 back, within the clock
        {{key, 1, 2, 3, 4, 5}, 5, false},  // 6 back, beyond the clock
        {{9, 9, 9, 9, 9, 9}, 50, false},
    };
    for (const Case& c : cases) {
        set_history(QUIET, c.clock, c.earlier);
        EXPECT_EQ(is_draw_by_rule(board), c.draw) << "history of " << c.earlier.size() << ", clock " << c.clock;
    }
}

TEST(DrawByRule, FiftyMovesUnlessMated) {
    set_history(QUIET, 100, {});
    EXPECT_TRUE(is_draw_by_rule(board));
    set_history(QUIET, 99, {});
    EXPECT_FALSE(is_draw_by_rule(board));
    set_history("4k3/8/8/8/8/8/8/r3K3 w - -", 100, {});  // in check, not mated
    EXPECT_TRUE(is_draw_by_rule(board));
    set_history("R3k3/8/4K3/8/8/8/8/8 b - -", 100, {});  // mated
    EXPECT_FALSE(is_draw_by_rule(board));
}

}  // namespace
