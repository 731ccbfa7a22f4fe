/*
 * Decides whether a position is drawn by comparing its key with game history keys two plies apart,
 * no further back than the halfmove clock.
 */
#include "search/draw_rules.h"

#include "board/evasions.h"

bool is_draw_by_rule(Board& position) {
    const int clock = position.halfmove_clock;
    if (clock <= 3) return false;
    if (clock >= 100) return !(position.checkers_count && has_no_evasions(position));
    for (int distance = 4; distance <= clock && distance <= game_history_count; distance += 2) {
        if (game_history[game_history_count - distance] == position.key) return true;
    }
    return false;
}
