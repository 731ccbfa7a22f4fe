// "go" and "stop".
#pragma once

#include <string_view>

void handle_go(std::string_view text);
void handle_stop();
