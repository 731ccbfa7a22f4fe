/*
 * Sets the board from the start position or a FEN, then replays the listed moves on it.
 * handle_position waits for the search to leave the board and lets set_position_words read the
 * part before "moves". Each later word is parsed, matched against the generated moves and played.
 * The first word that fails ends the replay with an info string, and the moves before it stay on
 * the board.
 */
#include "uci/position_command.h"

#include "board/castling.h"
#include "board/evasions.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "uci/command_words.h"
#include "uci/control.h"
#include "uci/output.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Keys the search path may still push on top of the game: one per search ply.
constexpr int32_t SEARCH_PATH_KEYS = 128;
constexpr int32_t GAME_HISTORY_KEYS = 1024;
// 1024 - 1 - 128 = 895, which leaves indices 896 to 1023 for the search path.
constexpr int32_t LAST_GAME_INDEX = GAME_HISTORY_KEYS - 1 - SEARCH_PATH_KEYS;

struct MoveWord {
    int from;
    int to;
    int promotion_type;  // 0 none, 1 knight .. 4 queen
};

// "e7e8q" gives from 52, to 60 and QUEEN. Promotion letters must be lower case, so "e7e8Q" is
// refused; after a false return `parsed` may be partly filled.
bool parse_move_word(const std::string& word, MoveWord& parsed) {
    if (word.size() != 4 && word.size() != 5) return false;
    const auto* text = reinterpret_cast<const unsigned char*>(word.data());
    for (int i = 0; i < 4; i += 2) {
        if (text[i] < 'a' || text[i] > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return false;
    }
    parsed.from = (text[0] - 'a') + 8 * (text[1] - '1');
    parsed.to = (text[2] - 'a') + 8 * (text[3] - '1');
    parsed.promotion_type = 0;
    if (word.size() == 5) {
        switch (text[4]) {
        case 'n': parsed.promotion_type = KNIGHT; break;
        case 'b': parsed.promotion_type = BISHOP; break;
        case 'r': parsed.promotion_type = ROOK; break;
        case 'q': parsed.promotion_type = QUEEN; break;
        default: return false;
        }
    }
    return true;
}

// Castling is written as the king taking its own rook, or, in an orthodox
// position, as the king's own step to its destination.
bool word_names_castling(const Move* move, const MoveWord& word) {
    if (word.from != move->from || word.promotion_type) return false;
    if (word.to == castle_rules[move->index].rook_from) return true;
    // In Chess960 a king on f1 can also step to g1 as an ordinary move, so there "f1g1" must not
    // name the castling; "f1h1" does.
    return !board.chess960 && word.to == move->to;
}

bool word_names_move(const Move* move, const MoveWord& word) {
    if (move->kind == MOVE_CASTLE) return word_names_castling(move, word);
    // Masking with 7 compares the piece type without its colour. A word without a letter has type
    // 0, so "e7e8" matches no promotion.
    return move->from == word.from && move->to == word.to && (move->promotion & 7) == word.promotion_type;
}

// Plays the move the word names when it is legal here; false otherwise.
bool play_move_word(const std::string& text) {
    MoveWord word;
    if (!parse_move_word(text, word)) return false;
    MoveList list;
    if (board.checkers_count)
        generate_evasions(board, list);
    else
        generate_moves(list);
    for (int i = 0; i < list.count; ++i) {
        if (!word_names_move(list.moves[i], word)) continue;
        UndoRecord undo;
        // make_move can still refuse a generated move, in which case the loop goes on. `undo` is
        // dropped because moves of the game are not taken back here.
        if (make_move(board, list.pinned, list.moves[i], undo)) return true;
    }
    return false;
}

bool set_position_words(const WordList& line, int32_t moves_index) {
    const std::string first = get_word(1, line);
    if (first == "startpos" || first == "STARTPOS") return set_position_from_fen(START_FEN);
    std::string fen;
    // Words 2 to 5 are placement, side, castling and en passant; the move counters after them are
    // not read. A shorter FEN ends at "moves": with that at word 4, only words 2 and 3 are taken.
    for (int32_t n = 2; n <= 5; ++n) {
        if (moves_index >= 0 && n >= moves_index) break;
        if (n > 2) fen += ' ';
        fen += get_word(n, line);
    }
    return set_position_from_fen(fen);
}

}  // namespace

void handle_position(std::string_view text) {
    wait_for_engine_state(ENGINE_WAITING);
    // Split once, so that a long move list is walked once.
    const WordList line = split_words(text);
    int32_t moves_index = find_word_index("moves", line);
    if (moves_index < 0) moves_index = find_word_index("MOVES", line);
    if (!set_position_words(line, moves_index)) return;
    // Without "moves" the index is -1, and the loop below would start at word 0, trying to play
    // "position".
    if (moves_index <= 0) return;
    for (int32_t n = moves_index + 1;; ++n) {
        const std::string word = get_word(n, line);
        if (word.empty()) break;
        if (game_history_count >= LAST_GAME_INDEX) {
            send_info_string("too many moves for the game history, ignored from " + word);
            return;
        }
        if (!play_move_word(word)) {
            send_info_string("illegal move " + word);
            return;
        }
    }
}
