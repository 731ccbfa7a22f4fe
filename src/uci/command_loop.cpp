#include "uci/command_loop.h"

#include "board/initialise.h"
#include "board/castling.h"
#include "board/fen.h"
#include "board/move_database.h"
#include "board/position.h"
#include "platform/os_layer.h"
#include "search/hash_table.h"
#include "uci/bench_commands.h"
#include "uci/command_words.h"
#include "uci/control.h"
#include "uci/go_command.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/perft_commands.h"
#include "uci/position_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

std::string input_line;
char engine_name[32];
char author_name[32];

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

bool is_whole_line(const char* lower, const char* upper) {
    return input_line == lower || input_line == upper;
}

// The same test as find_command_word(command) == 0, on the line's words split once.
bool is_first_word(const WordList& line, std::string_view lower, std::string_view upper) {
    const std::string_view first = line.words.empty() ? std::string_view() : line.words.front();
    return first == lower || first == upper;
}

// Reads like fgets but also tells how many bytes came, counting NUL bytes in the
// input: fgets ends what it read with the one NUL that is followed only by the
// untouched filler.
bool read_chunk(char (&chunk)[4096], size_t& length) {
    std::memset(chunk, 1, sizeof chunk);
    if (!std::fgets(chunk, sizeof chunk, stdin)) return false;
    length = sizeof chunk - 1;
    while (chunk[length] != '\0') --length;
    return true;
}

void handle_ponderhit() {
    if (!engine_control.limits.ponder.load()) {
        send_info_string("ERROR - I'm not pondering!");
        send_state_report("After False PonderHit");
    }
    engine_control.limits.ponder.store(0);
}

void handle_debug(const WordList& line) {
    bool on = find_word_index("on", line) >= 0 || find_word_index("ON", line) >= 0;
    engine_control.debug_log.store(on ? 1 : 0);
}

}  // namespace

LineRead read_input_line() {
    input_line.clear();
    bool too_long = false;
    char chunk[4096];
    for (;;) {
        size_t length = 0;
        if (!read_chunk(chunk, length)) {
            // A last line without its newline still counts; then the input is over.
            if (input_line.empty() && !too_long) return LineRead::END_OF_INPUT;
            break;
        }
        bool line_end = length > 0 && chunk[length - 1] == '\n';
        if (line_end) --length;
        if (!too_long) {
            if (input_line.size() + length > MAX_INPUT_LINE) {
                too_long = true;
                input_line.clear();
            } else {
                input_line.append(chunk, length);
            }
        }
        if (line_end) break;
    }
    if (too_long) {
        send_info_string("input line longer than 1048576 characters ignored");
        input_line.clear();
        return LineRead::DISCARDED;
    }
    if (!input_line.empty() && input_line.back() == '\r') input_line.pop_back();
    return LineRead::LINE;
}

void dispatch_command_line() {
    // Split once: a line may hold half a million words, and every test below looks at them.
    const WordList line = split_words(input_line);
    if (is_whole_line("quit", "QUIT")) {
        handle_stop();
        engine_control.quit_requested.store(1);
    }
    if (is_whole_line("uci", "UCI")) handle_uci();
    if (is_whole_line("isready", "ISREADY")) handle_isready();
    if (is_first_word(line, "go", "GO")) handle_go(input_line);
    if (is_first_word(line, "position", "POSITION")) {
        // The position must not change under a running search, and waiting for
        // an infinite search would never end: stop it first.
        if (engine_control.engine_state.load() != ENGINE_WAITING) handle_stop();
        handle_position(input_line);
    }
    if (is_first_word(line, "stop", "STOP")) handle_stop();
    if (is_first_word(line, "ponderhit", "PONDERHIT")) handle_ponderhit();
    if (is_first_word(line, "ucinewgame", "UCINEWGAME")) {
        if (engine_control.engine_state.load() != ENGINE_WAITING) handle_stop();
        new_game_clear();
    }
    if (is_first_word(line, "setoption", "SETOPTION")) handle_setoption(input_line);
    if (is_first_word(line, "debug", "DEBUG")) handle_debug(line);
#if TORVANE_WITH_BENCH_COMMAND
    if (is_first_word(line, "bench", "BENCH")) run_bench_command();
#endif
    if (is_whole_line("test", "TEST")) run_test_command();
    if (is_whole_line("testperft", "TESTPERFT")) run_testperft_command();
    if (is_whole_line("testperft960", "TESTPERFT960")) run_testperft960_command();
    if (is_whole_line("testbook", "TESTBOOK")) run_book_speed_test();
}

void new_game_clear() {
    clear_hash_table();
    for (Move& m : move_database) {
        m.history = 0;
        m.countermove = nullptr;
    }
    reset_castling_standard();
    recompute_castling_masks();
    drop_castling_rights_without_rooks();
    engine_control.uci_chess960.store(0);
    board.chess960 = 0;
}

int run_engine() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Buffered input takes what the pipe holds in one read instead of a read per
    // byte; a read never waits for the buffer to fill, so lines count as they come.
    std::setvbuf(stdin, nullptr, _IOFBF, 1u << 16);
    platform_startup();

    engine_control.engine_initialised.store(0);
    engine_control.quit_requested.store(0);
    engine_control.stop_requested.store(0);
    initialise_engine();
    set_position_from_fen(START_FEN);

    if (!start_thread(search_thread_main)) {
        send_info_string("cannot start search thread");
        return 1;
    }
    std::snprintf(engine_name, sizeof engine_name, "Torvane %s", TORVANE_VERSION_TEXT);
    std::snprintf(author_name, sizeof author_name, "%s", "Pellorin");

    while (!engine_control.quit_requested.load()) {
        LineRead read = read_input_line();
        if (read == LineRead::DISCARDED) continue;
        if (read == LineRead::END_OF_INPUT) {
            // End of input acts as "quit", but a search still prints its move.
            if (engine_control.engine_state.load() != ENGINE_WAITING) handle_stop();
            engine_control.quit_requested.store(1);
            break;
        }
        if (engine_control.debug_log.load()) log_received_line();
        dispatch_command_line();
    }

    join_thread();
    release_engine_tables();
    if (engine_control.book_file) {
        std::fclose(engine_control.book_file);
        engine_control.book_file = nullptr;
    }
    return 0;
}
