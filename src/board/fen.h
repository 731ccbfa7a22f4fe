// The FEN reader.
#pragma once

#include <string_view>

// Sets the global board from a FEN text. A FEN that fails validation leaves the
// board and game history as they were, says why in an "info string" line and
// returns false.
bool set_position_from_fen(std::string_view text);
