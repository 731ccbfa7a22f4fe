// "uci", "isready" and "setoption".
#pragma once

#include <string_view>

void handle_uci();
void handle_isready();
void handle_setoption(std::string_view text);
