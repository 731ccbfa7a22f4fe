#include "board/fen.h"

bool set_position_from_fen(std::string_view) { return true; }
