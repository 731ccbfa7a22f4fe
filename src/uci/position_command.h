// "position".
#pragma once

#include <string_view>

// Blocks until the engine state is ENGINE_WAITING, then replaces the board.
void handle_position(std::string_view text);
