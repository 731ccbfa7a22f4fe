/*
 * Answers the GUI's handshake and changes settings on request. handle_uci lists the options
 * between the id lines and "uciok" and writes the announced defaults of three flags into
 * `engine_control`. handle_setoption splits its line once, finds the option by word position and
 * stores flags in that same shared state. There, a new table size or book file first goes through
 * stop_running_search, while plain flags are stored even during a search.
 */
#include "uci/options.h"

#include "board/initialise.h"
#include "search/hash_table.h"
#include "uci/command_loop.h"
#include "uci/command_words.h"
#include "uci/control.h"
#include "uci/go_command.h"
#include "uci/output.h"
#if TORVANE_WITH_BOOK
#include "uci/book.h"
#endif

#include <initializer_list>
#include <string>

namespace {

constexpr const char* AUTHOR_WEB_ADDRESS = "torvane.example";
// True when one of the spellings first occurs as word n of the line.
bool word_first_at(int32_t n, const WordList& line, std::initializer_list<std::string_view> spellings) {
    for (std::string_view spelling : spellings) {
        // find_word_index gives the first occurrence, so a spelling that already stands earlier in
        // the line does not match at n. Words count from 0: in "setoption name Hash value 64",
        // Hash is word 2 and 64 is word 4.
        if (find_word_index(spelling, line) == n) return true;
    }
    return false;
}

int32_t flag_value(int32_t n, const WordList& line) {
    std::string_view value = get_word(n, line);
    // Other spellings count as off, including "True" and "1", and so does a value left out.
    return value == "true" || value == "TRUE" ? 1 : 0;
}

#if TORVANE_WITH_BOOK
// Words from n to the last, joined by single blanks.
std::string words_from(int32_t n, const WordList& line) {
    std::string joined;
    for (;; ++n) {
        std::string_view word = get_word(n, line);
        if (word.empty()) return joined;
        if (!joined.empty()) joined.push_back(' ');
        joined.append(word);
    }
}
#endif

// Re-sizing the table or replacing the book file under a running search would pull
// them away from under it.
void stop_running_search() {
    if (engine_control.engine_state.load() != ENGINE_WAITING) handle_stop();
}

// Sizes the table serves are 1 to 4,095 MB; resize_hash_table clamps anything else
// into the announced range and says so.
void set_hash_option(const WordList& line) {
    int32_t megabytes = get_word_as_int(4, line);
    stop_running_search();
    resize_hash_table(megabytes);
}

}  // namespace

void handle_uci() {
    stop_running_search();
    send_line(std::string("id name ") + engine_name);
    send_line(std::string("id author ") + author_name);
    send_line("option name Hash type spin default 64 min 2 max 1024");
    send_line("option name Ponder type check default true");
#if TORVANE_WITH_BOOK
    announce_books();
#endif
    send_line("option name UCI_ShowCurrLine type check default false");
    // Stored along with the announcement, so a repeated "uci" puts the flag back to the default
    // the GUI is told.
    engine_control.show_current_line.store(0);
    send_line("option name UCI_Chess960 type check default false");
    engine_control.uci_chess960.store(0);
    send_line(std::string("option name UCI_EngineAbout type string default ") + engine_name + " by " + author_name +
              " " + AUTHOR_WEB_ADDRESS);
    send_line("option name Show Search Statistics type check default true");
    engine_control.show_statistics.store(1);
    send_line("uciok");
}

void handle_isready() {
    // Tables are built here if no earlier command did so; "readyok" follows only afterwards, so
    // the GUI waits for them.
    if (!engine_control.engine_initialised.load()) initialise_engine();
    send_line("readyok");
}

void handle_setoption(std::string_view text) {
    const WordList line = split_words(text);
    if (word_first_at(2, line, {"Hash", "hash", "HASH"})) {
        set_hash_option(line);
    } else if (word_first_at(2, line, {"OwnBook", "ownbook", "OWNBOOK"})) {
#if TORVANE_WITH_BOOK
        engine_control.own_book.store(flag_value(4, line));
#endif
    } else if (word_first_at(2, line, {"Opening", "opening", "OPENING"}) &&
               word_first_at(3, line, {"Book", "book", "BOOK"})) {
#if TORVANE_WITH_BOOK
        // A book name may hold blanks: "setoption name Opening Book value my book.bin" has its
        // name from word 5 on, giving "my book.bin".
        std::string name = words_from(5, line);
        stop_running_search();
        open_book(name);
#endif
    } else if (word_first_at(2, line, {"UCI_Chess960", "UCI_CHESS960", "uci_chess960", "UCI_chess960"})) {
        engine_control.uci_chess960.store(flag_value(4, line));
    } else if (word_first_at(2, line, {"UCI_ShowCurrLine", "UCI_SHOWCURRLINE", "uci_showcurrline"})) {
        engine_control.show_current_line.store(flag_value(4, line));
    } else if (word_first_at(4, line, {"Statistics", "statistics", "STATISTICS"})) {
        // The option name has three words, which moves its value from word 4 to word 6.
        engine_control.show_statistics.store(flag_value(6, line));
    }
}
