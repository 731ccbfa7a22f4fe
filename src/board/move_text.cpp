#include "board/move_text.h"

#include "board/castling.h"
#include "board/move_database.h"
#include "uci/control.h"

char move_text[6];

namespace {

constexpr char promotion_letters[8] = {0, 'n', 'b', 'r', 'q', 'p', 'k', 0};

const char* no_move_text() {
    move_text[0] = move_text[1] = move_text[2] = move_text[3] = '0';
    move_text[4] = 0;
    return move_text;
}

}  // namespace

const char* move_to_text(const Move* move) {
    if (move == nullptr) return no_move_text();
    int to = move->to;
    // A Chess960 castling whose king stays put is still a real move: printed as
    // king takes rook, so "bestmove" never becomes the null move.
    if (move->kind == MOVE_CASTLE && (engine_control.uci_chess960.load() || move->from == move->to))
        to = castle_rules[move->index].rook_from;
    if (move->from == to) return no_move_text();
    move_text[0] = static_cast<char>('a' + (move->from & 7));
    move_text[1] = static_cast<char>('1' + (move->from >> 3));
    move_text[2] = static_cast<char>('a' + (to & 7));
    move_text[3] = static_cast<char>('1' + (to >> 3));
    move_text[4] = promotion_letters[move->promotion & 7];
    move_text[5] = 0;
    return move_text;
}
