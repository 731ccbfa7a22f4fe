/*
 * Turns a FEN text into the global board position in two stages. Placement, material, side to move
 * and checks are first worked out on a private staging board, so a failure can be reported while
 * the real board is still untouched. Once they pass, the result is copied over and the castling
 * and en-passant words are applied to the global board, where a claim that does not fit the pieces
 * is ignored instead of rejected. The position key grows along the way: pieces first, then en
 * passant, castling rights and side to move. The finished key then starts the game history.
 */
#include "board/fen.h"

#include <string>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/keys.h"
#include "board/position.h"
#include "uci/command_words.h"
#include "uci/control.h"
#include "uci/output.h"

namespace {

// Words this long overflowed the reader's fixed buffers; they are refused.
constexpr size_t FEN_WORD_LIMIT = 1024;
constexpr int FEN_WORDS_CHECKED = 6;

// The new position is built here and copied onto the board only once it passed.
Board staging;

// Black codes are the white ones plus BLACK_PIECE. Any other character gives NO_PIECE, which
// read_placement relies on being zero.
int piece_code_of_letter(unsigned char c) {
    switch (c) {
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'P': return PAWN;
    case 'K': return KING;
    case 'n': return KNIGHT + BLACK_PIECE;
    case 'b': return BISHOP + BLACK_PIECE;
    case 'r': return ROOK + BLACK_PIECE;
    case 'q': return QUEEN + BLACK_PIECE;
    case 'p': return PAWN + BLACK_PIECE;
    case 'k': return KING + BLACK_PIECE;
    default: return NO_PIECE;
    }
}

void clear_position(Board& b) {
    for (int code = 0; code < 15; ++code) b.piece_bb[code] = 0;
    // The pointers lead into this board's own array, so either side's pieces can be indexed by
    // plain piece type.
    b.side_pieces[WHITE] = &b.piece_bb[0];
    b.side_pieces[BLACK] = &b.piece_bb[8];
    b.occupied = b.occupied_by[WHITE] = b.occupied_by[BLACK] = 0;
    b.side_to_move = WHITE;
    b.key = b.pawn_king_key = b.material_key = 0;
    b.chess960 = 0;
    b.castling_rights = 0;
    b.en_passant = 0;
    b.king_square[WHITE] = b.king_square[BLACK] = 0;
    b.checkers_count = 0;
    b.checker_square = NO_SQUARE;
    for (uint8_t& s : b.squares) s = NO_PIECE;
    b.halfmove_clock = 0;
}

void place_piece(Board& b, int code, int square) {
    int colour = piece_colour(code);
    b.piece_bb[code] |= square_bit(square);
    b.occupied_by[colour] |= square_bit(square);
    b.occupied |= square_bit(square);
    b.squares[square] = static_cast<uint8_t>(code);
    b.key ^= piece_square_keys[code][square];
    if (piece_type(code) == PAWN || piece_type(code) == KING) b.pawn_king_key ^= piece_square_keys[code][square];
    // Kings never enter the material key. Other pieces add the term for their running count, taken
    // after the bit is set: a second white knight adds term 2. The key therefore depends on the
    // counts and not on the order of placement.
    if (piece_type(code) == KING)
        b.king_square[colour] = static_cast<uint8_t>(square);
    else
        b.material_key ^= material_key_term(code, count_squares(b.piece_bb[code]));
}

// Reads the board field into b; returns why it cannot be a position, or null.
const char* read_placement(Board& b, const std::string& field) {
    // FEN lists rank 8 first, so the walk begins at a8, square 0 + 8 * 7 = 56.
    int rank = 7, file = 0;
    for (unsigned char c : field) {
        if (int code = piece_code_of_letter(c)) {
            if (file >= 8) return "a rank has more than 8 squares";
            place_piece(b, code, file + 8 * rank);
            ++file;
        } else if (c >= '1' && c <= '8') {
            // In 4P3 the file goes to 4, to 5 after the pawn, then to 8, which is a full rank.
            file += c - '0';
            if (file > 8) return "a rank has more than 8 squares";
        } else if (c == '/') {
            if (file != 8) return "a rank has fewer than 8 squares";
            if (rank == 0) return "more than 8 ranks";
            --rank;
            file = 0;
        }
    }
    if (rank != 0) return "fewer than 8 ranks";
    // No slash follows the last rank, so its width is checked here.
    if (file != 8) return "a rank has fewer than 8 squares";
    return nullptr;
}

// Has to pass before the check tests, because king_square is meaningful only when each side has
// exactly one king.
const char* check_material(const Board& b) {
    constexpr uint64_t back_ranks = 0xFF000000000000FFULL;
    for (int colour = WHITE; colour <= BLACK; ++colour) {
        const uint64_t* p = b.side_pieces[colour];
        if (count_squares(p[KING]) != 1) return "a side has not exactly one king";
        if (count_squares(b.occupied_by[colour]) > 16) return "a side has more than 16 pieces";
        if (count_squares(p[PAWN]) > 8) return "a side has more than 8 pawns";
        if (p[PAWN] & back_ranks) return "a pawn stands on rank 1 or 8";
    }
    return nullptr;
}

// Stands in for a missing side word. Black is chosen only if its king alone is attacked. With both
// kings attacked the answer is White, and read_side_and_checks then rejects the position because
// Black's king is in check out of turn.
int side_from_checks(const Board& b) {
    bool white_attacked = is_square_attacked(b, b.king_square[WHITE], BLACK);
    bool black_attacked = is_square_attacked(b, b.king_square[BLACK], WHITE);
    return !white_attacked && black_attacked ? BLACK : WHITE;
}

const char* read_side_and_checks(Board& b, const std::string& side_word) {
    if (side_word.empty())
        b.side_to_move = static_cast<uint8_t>(side_from_checks(b));
    else
        b.side_to_move = side_word[0] == 'b' || side_word[0] == 'B' ? BLACK : WHITE;
    int side = b.side_to_move, other = side ^ 1;
    if (is_square_attacked(b, b.king_square[other], side)) return "the side not to move is in check";
    int checkers = count_attackers(b, b.king_square[side], other);
    if (checkers > 2) return "more than two pieces give check";
    b.checkers_count = static_cast<uint8_t>(checkers);
    b.checker_square = find_attacker(b, b.king_square[side], other);
    return nullptr;
}

void copy_position(const Board& from, Board& to) {
    // side_pieces is not copied: its pointers lead into the source's own array, so the target
    // would go on reading the source's pieces. Codes 7 and 8 belong to no piece.
    for (int code = 1; code < 15; ++code)
        if (code != 7 && code != 8) to.piece_bb[code] = from.piece_bb[code];
    to.occupied = from.occupied;
    to.occupied_by[WHITE] = from.occupied_by[WHITE];
    to.occupied_by[BLACK] = from.occupied_by[BLACK];
    to.side_to_move = from.side_to_move;
    to.key = from.key;
    to.pawn_king_key = from.pawn_king_key;
    to.material_key = from.material_key;
    to.chess960 = from.chess960;
    to.castling_rights = from.castling_rights;
    to.en_passant = from.en_passant;
    to.king_square[WHITE] = from.king_square[WHITE];
    to.king_square[BLACK] = from.king_square[BLACK];
    to.checkers_count = from.checkers_count;
    to.checker_square = from.checker_square;
    for (int s = 0; s < 64; ++s) to.squares[s] = from.squares[s];
    to.halfmove_clock = from.halfmove_clock;
}

bool has_letter(const std::string& word, char letter) { return word.find(letter) != std::string::npos; }

// A rook-file letter needs the colour's king on its back rank and a rook of
// that colour on the named file of that rank.
void read_rook_file_letters(Board& b, const std::string& word, int colour) {
    // First square of the colour's back rank: 0 (a1) for White, 56 (a8) for Black.
    int base = 56 * colour;
    int king = b.king_square[colour];
    for (int file = 0; file < 8; ++file) {
        char letter = static_cast<char>((colour == WHITE ? 'A' : 'a') + file);
        if (!has_letter(word, letter)) continue;
        int rook = base + file;
        if (square_rank(king) != square_rank(base) || rook == king) continue;
        if (b.squares[rook] != make_piece(colour, ROOK)) continue;
        set_castling_squares(static_cast<uint8_t>(king), static_cast<uint8_t>(rook));
        b.chess960 = 1;
        // This changes an engine-wide setting, so it must not run for a FEN that may still be
        // refused.
        engine_control.uci_chess960.store(1);
    }
}

void read_castling(Board& b, const std::string& word) {
    // Cleared first so that the test at the end reflects only the calls made for this FEN.
    castle_setup_changed = 0;
    b.castling_rights = 0;
    struct Orthodox {
        char letter;
        uint8_t king, rook, king_code, rook_code;
    };
    constexpr Orthodox orthodox[4] = {{'K', E1, H1, KING, ROOK},
                                      {'Q', E1, A1, KING, ROOK},
                                      {'k', E8, H8, KING + BLACK_PIECE, ROOK + BLACK_PIECE},
                                      {'q', E8, A8, KING + BLACK_PIECE, ROOK + BLACK_PIECE}};
    // A letter counts only while king and rook stand on the squares listed for it; otherwise it is
    // passed over.
    for (const Orthodox& o : orthodox)
        if (has_letter(word, o.letter) && b.squares[o.king] == o.king_code && b.squares[o.rook] == o.rook_code)
            set_castling_squares(o.king, o.rook);
    read_rook_file_letters(b, word, WHITE);
    read_rook_file_letters(b, word, BLACK);
    if (castle_setup_changed) recompute_castling_masks();
}

// The square stays only when the side to move can take there and the pawn
// that made the double step stands beyond it with its path empty.
void read_en_passant(Board& b, const std::string& word) {
    b.en_passant = 0;
    if (word.empty() || word[0] < 'a' || word[0] > 'h') return;
    int file = word[0] - 'a';
    int side = b.side_to_move;
    // Only the file letter is used, since the rank follows from the side to move. For e6 with
    // White to move the file is 4, the target 4 + 40 = 44, the pawn square 36 (e5) and the start
    // square 52 (e7).
    int target = file + 8 * (side == WHITE ? 5 : 2);
    int pawn_square = side == WHITE ? target - 8 : target + 8;
    int start_square = side == WHITE ? target + 8 : target - 8;
    if (b.squares[pawn_square] != make_piece(side ^ 1, PAWN)) return;
    if (b.squares[target] != NO_PIECE || b.squares[start_square] != NO_PIECE) return;
    if (!(pawn_attackers[side][target] & b.side_pieces[side][PAWN])) return;
    b.en_passant = square_bit(target);
    // The key changes only when the square is kept, so an en-passant word without effect leaves
    // the same key as no word at all.
    b.key ^= en_passant_keys[file];
}

bool reject(const char* reason) {
    send_info_string(std::string("invalid FEN: ") + reason);
    return false;
}

}  // namespace

bool set_position_from_fen(std::string_view fen) {
    // The words are taken through the shared word buffer, which the text may live in.
    const std::string text(fen);
    for (int n = 0; n < FEN_WORDS_CHECKED; ++n)
        if (std::string_view(get_word(n, text)).size() >= FEN_WORD_LIMIT) return reject("a word is too long");
    // The words share one buffer, so each is copied into its own string before the next call.
    std::string placement = get_word(0, text);
    std::string side = get_word(1, text);
    std::string castling = get_word(2, text);
    std::string en_passant = get_word(3, text);

    // staging outlives the call and may still hold the pieces of an earlier FEN.
    clear_position(staging);
    if (const char* reason = read_placement(staging, placement)) return reject(reason);
    if (const char* reason = check_material(staging)) return reject(reason);
    if (const char* reason = read_side_and_checks(staging, side)) return reject(reason);

    // From here on nothing fails: castling writes the board and the rules directly.
    copy_position(staging, board);
    read_castling(board, castling);
    read_en_passant(board, en_passant);
    // Indexed by the final rights, so this has to follow read_castling.
    board.key ^= castle_keys[board.castling_rights];
    // As in Polyglot's scheme, the turn value is mixed in when White is to move.
    if (board.side_to_move == WHITE) {
        board.key ^= side_key;
        board.pawn_king_key ^= side_key;
    }
    board.halfmove_clock = 0;
    game_history_count = 0;
    // Entry 0 takes the starting key while the count stays 0, so the key must be complete by now.
    game_history[0] = board.key;
    return true;
}
