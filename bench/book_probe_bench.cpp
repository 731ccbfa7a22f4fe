// Times opening-book probes on the shared sample book: a position with many book
// moves, one with a few, and one not in the book (the binary search alone).
#include <chrono>
#include <cstdio>
#include <string>

#include "board/fen.h"
#include "board/initialise.h"
#include "uci/book.h"
#include "uci/control.h"

int main() {
#if TORVANE_WITH_BOOK
    initialise_engine();
    if (!open_book_file(std::string(TORVANE_DATA_DIR) + "/books/", "small.bin")) {
        std::printf("cannot open the sample book\n");
        return 1;
    }
    struct Case {
        const char* name;
        const char* fen;
    };
    const Case cases[] = {
        {"start position (17 moves)", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
        {"after 1.e4 e5 (3 moves)", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -"},
        {"not in the book", "8/8/8/8/8/8/8/K6k w - -"},
    };
    constexpr int PROBES = 20000;
    for (const Case& c : cases) {
        set_position_from_fen(c.fen);
        int found = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < PROBES; ++i) found += probe_book() != nullptr;
        double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-28s %8.2f us per probe (%d of %d found)\n", c.name, us / PROBES, found, PROBES);
    }
#else
    std::printf("built without the opening book\n");
#endif
    return 0;
}
