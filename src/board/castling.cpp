/*
 * Keeps the four castling rules and the first four move records in step, so that both describe the
 * same king and rook squares. One helper writes a rule with its record; the standard reset calls
 * it for all four rights, and set_castling_squares calls it when a position names different
 * squares. The key tables must be filled first, because the records' key deltas are built from
 * them. The castling masks are derived from the rules and the records' squares, so they must be
 * recomputed after a rule changes.
 */
#include "board/castling.h"

#include <initializer_list>

#include "board/keys.h"
#include "board/move_database.h"
#include "board/position.h"

CastleRule castle_rules[4];
int32_t castle_setup_changed;

namespace {

// Both ends are included; low above high gives the empty set.
uint64_t squares_from_to(int low, int high) {
    uint64_t set = 0;
    for (int s = low; s <= high; ++s) set |= square_bit(s);
    return set;
}

int lowest(std::initializer_list<int> list) {
    int result = 63;
    for (int s : list) result = s < result ? s : result;
    return result;
}

int highest(std::initializer_list<int> list) {
    int result = 0;
    for (int s : list) result = s > result ? s : result;
    return result;
}

// Rewrites rule r and castling record r for a king and rook on the given squares.
void write_castle_rule(int r, int king, int rook) {
    // The upper bit of r is the colour and the lower bit the side: r = 3 is black long, with base
    // 56, king to 58 and rook to 59.
    int colour = r >> 1;
    bool short_side = (r & 1) == 0;
    int base = 56 * colour;
    int king_to = base + (short_side ? 6 : 2);
    int rook_to = base + (short_side ? 5 : 3);

    CastleRule& rule = castle_rules[r];
    // Covers the paths of both pieces, less the squares they start on. White long from E1 and A1
    // spans 0 to 4 and leaves 1, 2 and 3.
    rule.empty_squares = squares_from_to(lowest({king, rook, king_to, rook_to}), highest({king, rook, king_to, rook_to})) &
                         ~(square_bit(king) | square_bit(rook));
    rule.safe_squares = squares_from_to(king < king_to ? king : king_to, king < king_to ? king_to : king) & ~square_bit(king);
    rule.king_from = static_cast<uint8_t>(king);
    rule.rook_from = static_cast<uint8_t>(rook);
    rule.rook_to = static_cast<uint8_t>(rook_to);
    // With XOR the two bits cancel when the rook already stands on its destination, so applying
    // the mask then changes nothing.
    rule.rook_from_to = square_bit(rook) ^ square_bit(rook_to);
    rule.rook_piece = make_piece(colour, ROOK);
    rule.rights_bit = static_cast<uint8_t>(1 << r);

    Move& m = move_database[r];
    m.kind = MOVE_CASTLE;
    m.piece = make_piece(colour, KING);
    m.from = static_cast<uint8_t>(king);
    m.to = static_cast<uint8_t>(king_to);
    m.from_to = square_bit(king) ^ square_bit(king_to);
    // Holds the king's two squares and the side to move; the rook is added only to the full key
    // below.
    m.pawn_key_delta = piece_square_keys[m.piece][king] ^ piece_square_keys[m.piece][king_to] ^ side_key;
    m.key_delta = m.pawn_key_delta ^ piece_square_keys[rule.rook_piece][rook] ^
                  piece_square_keys[rule.rook_piece][rook_to];
}

}  // namespace

void reset_castling_standard() {
    write_castle_rule(0, E1, H1);
    write_castle_rule(1, E1, A1);
    write_castle_rule(2, E8, H8);
    write_castle_rule(3, E8, A8);
    for (int r = 0; r < 4; ++r) {
        Move& m = move_database[r];
        m.captured = 0;
        m.promotion = 0;
    }
    // Both the king-destination text and the king-takes-rook text find the record.
    move_lookup[E1][G1][KING] = move_lookup[E1][H1][KING] = &move_database[0];
    move_lookup[E1][C1][KING] = move_lookup[E1][A1][KING] = &move_database[1];
    move_lookup[E8][G8][KING + BLACK_PIECE] = move_lookup[E8][H8][KING + BLACK_PIECE] = &move_database[2];
    move_lookup[E8][C8][KING + BLACK_PIECE] = move_lookup[E8][A8][KING + BLACK_PIECE] = &move_database[3];
}

void set_castling_squares(uint8_t king, uint8_t rook) {
    // Squares that are not a king and a rook on one back rank describe no castling.
    if (king >= 64 || rook >= 64 || king == rook || square_rank(king) != square_rank(rook)) return;
    if (square_rank(king) != 0 && square_rank(king) != 7) return;
    int colour = square_rank(king) == 7 ? BLACK : WHITE;
    // The rook's side of the king decides the right: black king 60 with rook 56 gives 2 + 1 = 3.
    int r = 2 * colour + (king < rook ? 0 : 1);
    // Granted before the early return, so standard squares gain the right too.
    board.castling_rights |= castle_rules[r].rights_bit;
    if (castle_rules[r].king_from == king && castle_rules[r].rook_from == rook) return;
    castle_setup_changed = 1;
    write_castle_rule(r, king, rook);
}

void recompute_castling_masks() {
    uint8_t square_masks[64];
    // Starts with all four rights kept; each rule then clears its own bit on its king and rook
    // squares, so E1 ends at 12 and H1 at 14.
    for (int s = 0; s < 64; ++s) square_masks[s] = 15;
    for (int r = 0; r < 4; ++r) {
        square_masks[castle_rules[r].king_from] &= static_cast<uint8_t>(~(1 << r));
        square_masks[castle_rules[r].rook_from] &= static_cast<uint8_t>(~(1 << r));
    }
    // Taking both ends covers a rook captured at home as well as one that moves: A1 to A8 gives 13
    // & 7 = 5, which keeps only the two short rights.
    for (Move& m : move_database) m.castling_mask = square_masks[m.from] & square_masks[m.to];
}

void drop_castling_rights_without_rooks() {
    uint8_t kept = board.castling_rights;
    for (int r = 0; r < 4; ++r) {
        const CastleRule& rule = castle_rules[r];
        uint8_t king = make_piece(r >> 1, KING);
        if (board.squares[rule.king_from] != king || board.squares[rule.rook_from] != rule.rook_piece)
            kept &= static_cast<uint8_t>(~rule.rights_bit);
    }
    if (kept == board.castling_rights) return;
    // Rights are only ever removed here, so the XOR of old and kept is exactly the set lost, and
    // its key is folded into the position key.
    board.key ^= castle_keys[board.castling_rights ^ kept];
    board.castling_rights = kept;
    // The current position's history entry must follow the corrected key, or later comparisons
    // with it would use the old one.
    if (game_history_count >= 0 && game_history_count < GAME_HISTORY_SIZE) game_history[game_history_count] = board.key;
}
