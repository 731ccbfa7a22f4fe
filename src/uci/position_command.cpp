#include "uci/position_command.h"

void handle_position(std::string_view) {}
