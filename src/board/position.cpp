/*
 * Defines the storage for the global board and key history.
 */
#include "board/position.h"

Board board;
uint64_t game_history[GAME_HISTORY_SIZE];
int32_t game_history_count;
