#include "uci/options.h"

#include "uci/command_loop.h"
#include "uci/output.h"

#include <string>

void handle_uci() {
    send_line(std::string("id name ") + engine_name);
    send_line(std::string("id author ") + author_name);
    send_line("uciok");
}

void handle_isready() { send_line("readyok"); }

void handle_setoption(std::string_view) {}
