/*
 * Plays moves and takes them back by XOR: the bit masks and key deltas of a move record are
 * toggled into the position, while the scalar fields are first copied to an UndoRecord. make_move
 * refuses a move that fails the king test, then updates squares, bitboards, keys, clock and check
 * state by move kind and logs the new key in game_history. undo_move repeats the toggles and
 * copies the saved fields back, so moves must be undone in the reverse order of their making. The
 * null-move pair works on the global board and saves fewer fields, so its records fit only
 * unmake_null_move.
 */
#include "board/make_move.h"

#include "board/attacks.h"
#include "board/bit_loops.h"
#include "board/castling.h"
#include "board/geometry.h"
#include "board/keys.h"

#include <bit>
#include <cstdint>

namespace {


inline int piece_count(const Board& position, int code) {
    return count_bits(position.piece_bb[code]);
}

// Called only when the side to move is not in check, so an ordinary move can expose the king only
// by leaving a pin line, and unpinned pieces pass on one bit test. A king move needs its target
// square tested instead. Castling and en passant change more than two squares, so they go through
// the full test.
bool refused_by_legality_test(Board& position, uint64_t pinned, const Move* move) {
    const int opponent = position.side_to_move ^ 1;
    switch (move->kind) {
    case MOVE_CASTLE:
        // In Chess960 the castling rook may itself be the piece that shields the king from a
        // slider.
        if (position.chess960 && (castle_rules[move->index].rook_from_to & pinned)) return true;
        return move_exposes_king(*move);
    case MOVE_EN_PASSANT:
        return move_exposes_king(*move);
    case MOVE_KING:
    case MOVE_KING_CAPTURE:
    case MOVE_KING_TAKES_PAWN:
        return is_square_attacked(position, move->to, opponent);
    default:
        // A pinned piece may still move along its line, so a set bit leads to the full test and
        // not straight to a refusal.
        return (pinned >> move->from & 1) && move_exposes_king(*move);
    }
}

// A clock at its 8-bit top stays there: wrapping to 0 would forget the
// fifty-move draw of a long quiet stretch.
inline void count_quiet_ply(Board& position) {
    if (position.halfmove_clock < UINT8_MAX) ++position.halfmove_clock;
}

// Raising the count first makes game_history_count the index of the newest key, not of the next
// free slot.
inline void push_history(const Board& position) {
    ++game_history_count;
    game_history[game_history_count] = position.key;
}

}  // namespace

// A refusal returns before `undo` is written, so a refused move must not be undone. In check the
// test is skipped altogether, and the caller has to bring a move already known to be legal. `undo`
// keeps a pointer to the record, which must therefore stay unchanged until the move is taken back.
int make_move(Board& position, uint64_t pinned, Move* move, UndoRecord& undo) {
    if (position.checkers_count == 0 && refused_by_legality_test(position, pinned, move)) return 0;

    const int mover = position.side_to_move;
    const int opponent = mover ^ 1;
    const int from = move->from;
    const int to = move->to;
    const int piece = move->piece;
    const int captured = move->captured;

    // The old clock, en passant bit and check data cannot be worked out from the move, so they are
    // copied before the first write to the position.
    undo.castling_rights = position.castling_rights;
    undo.en_passant = position.en_passant;
    undo.checker_square = position.checker_square;
    undo.halfmove_clock = position.halfmove_clock;
    undo.move = move;
    undo.checkers_count = position.checkers_count;
    undo.key = position.key;
    undo.pawn_king_key = position.pawn_king_key;
    undo.material_key = position.material_key;

    // Emptied before the switch, because a castling rook may land on the king's start square and
    // its write has to come later.
    position.squares[from] = 0;
    position.side_to_move = static_cast<uint8_t>(opponent);
    const uint8_t old_rights = position.castling_rights;
    // The mask can only clear rights, and XOR with the old ones leaves just the bits lost: rights
    // 1111 under mask 1100 become 1100, and castle_keys is indexed by 0011.
    const uint8_t new_rights = old_rights & move->castling_mask;
    position.castling_rights = new_rights;
    position.key ^= move->key_delta ^ castle_keys[old_rights ^ new_rights];
    position.pawn_king_key ^= move->pawn_key_delta;
    // Has to run before the field is cleared. The low three bits of a square are its file: e3 is
    // 20, and 20 & 7 is 4. Without the guard, an empty mask would give 64 and toggle the key of
    // file 0.
    if (position.en_passant) position.key ^= en_passant_keys[std::countr_zero(position.en_passant) & 7];
    position.en_passant = 0;

    const uint64_t from_bit = square_bit(from);
    const uint64_t to_bit = square_bit(to);
    switch (move->kind) {
    case MOVE_CASTLE: {
        const CastleRule& rule = castle_rules[move->index];
        position.piece_bb[piece] ^= move->from_to;
        position.side_pieces[mover][ROOK] ^= rule.rook_from_to;
        // Squares shared by king and rook cancel out. With the king going f1 to g1 and the rook g1
        // to f1, both masks are equal and the occupancy stays as it was.
        position.occupied_by[mover] ^= move->from_to ^ rule.rook_from_to;
        position.occupied ^= move->from_to ^ rule.rook_from_to;
        // Clear first, write after: rook_from may be the king's destination, and clearing it last
        // would erase the king.
        position.squares[rule.rook_from] = 0;
        position.squares[rule.rook_to] = rule.rook_piece;
        position.squares[to] = static_cast<uint8_t>(piece);
        count_quiet_ply(position);
        // The rook is the piece that arrives with a possible check, so its square is passed where
        // other moves pass `to`.
        update_check_state(position, from, rule.rook_to, opponent);
        position.king_square[mover] = static_cast<uint8_t>(to);
        break;
    }
    case MOVE_PAWN_PUSH:
    case MOVE_PAWN_DOUBLE:
    case MOVE_PIECE:
    case MOVE_KING:
        position.piece_bb[piece] ^= move->from_to;
        position.occupied_by[mover] ^= move->from_to;
        position.occupied ^= move->from_to;
        position.squares[to] = static_cast<uint8_t>(piece);
        // Castling has its own case, so the kinds up to MOVE_PAWN_DOUBLE are the two pawn moves
        // here, which restart the clock.
        if (move->kind <= MOVE_PAWN_DOUBLE)
            position.halfmove_clock = 0;
        else
            count_quiet_ply(position);
        update_check_state(position, from, to, opponent);
        if (move->kind == MOVE_PAWN_DOUBLE) {
            // The midpoint is the square jumped over: e2 to e4 gives (12 + 28) / 2 = 20, which is
            // e3. It is recorded only if an enemy pawn attacks it, so a double push that no pawn
            // can answer leaves no en passant trace in the key.
            const int passed = (from + to) / 2;
            if (pawn_attackers[opponent][passed] & position.side_pieces[opponent][PAWN]) {
                position.en_passant = square_bit(passed);
                position.key ^= en_passant_keys[passed & 7];
            }
        } else if (move->kind == MOVE_KING) {
            position.king_square[mover] = static_cast<uint8_t>(to);
        }
        break;
    case MOVE_PAWN_TAKES_PAWN:
    case MOVE_PAWN_CAPTURE:
    case MOVE_PIECE_CAPTURE:
    case MOVE_PIECE_TAKES_PAWN:
    case MOVE_KING_CAPTURE:
    case MOVE_KING_TAKES_PAWN:
        // The term belongs to the count before the capture, so it is read before piece_bb changes:
        // taking one of two rooks toggles the rook term for 2.
        position.material_key ^= material_key_term(captured, piece_count(position, captured));
        position.squares[to] = static_cast<uint8_t>(piece);
        position.piece_bb[piece] ^= move->from_to;
        position.occupied_by[mover] ^= move->from_to;
        // The target stays occupied, now by the capturer, so only the start square is toggled.
        position.occupied ^= from_bit;
        position.piece_bb[captured] ^= to_bit;
        position.occupied_by[opponent] ^= to_bit;
        position.halfmove_clock = 0;
        update_check_state(position, from, to, opponent);
        if (move->kind >= MOVE_KING_CAPTURE) position.king_square[mover] = static_cast<uint8_t>(to);
        break;
    case MOVE_EN_PASSANT: {
        // The captured pawn stands one rank behind the target: White capturing onto d6 (43)
        // removes the pawn on d5 (35).
        const int taken = mover == WHITE ? to - 8 : to + 8;
        const uint64_t taken_bit = square_bit(taken);
        position.material_key ^= material_key_term(captured, piece_count(position, captured));
        position.squares[to] = static_cast<uint8_t>(piece);
        position.squares[taken] = 0;
        position.piece_bb[piece] ^= move->from_to;
        position.occupied_by[mover] ^= move->from_to;
        position.occupied ^= move->from_to ^ taken_bit;
        position.piece_bb[captured] ^= taken_bit;
        position.occupied_by[opponent] ^= taken_bit;
        position.halfmove_clock = 0;
        // Two squares emptied on possibly different lines: count afresh.
        const int king = position.king_square[opponent];
        position.checkers_count = static_cast<uint8_t>(count_attackers(position, king, mover));
        // With no checker the old checker_square stays in place, so it has a meaning only while
        // checkers_count is not 0.
        if (position.checkers_count) position.checker_square = find_attacker(position, king, mover);
        break;
    }
    case MOVE_PROMOTION: {
        const int promotion = move->promotion;
        // The pawn term for the present count goes out and the new piece's term for one more comes
        // in: with one queen on the board, promoting to a queen toggles the queen term for 2.
        position.material_key ^= material_key_term(piece, piece_count(position, piece)) ^
                                 material_key_term(promotion, piece_count(position, promotion) + 1);
        position.squares[to] = static_cast<uint8_t>(promotion);
        position.piece_bb[piece] ^= from_bit;
        position.piece_bb[promotion] ^= to_bit;
        position.occupied_by[mover] ^= move->from_to;
        position.occupied ^= move->from_to;
        position.halfmove_clock = 0;
        update_check_state(position, from, to, opponent);
        break;
    }
    case MOVE_PROMOTION_CAPTURE: {
        const int promotion = move->promotion;
        // The captured and promoted codes differ in colour, so the two counts do not disturb each
        // other even when both pieces are queens.
        position.material_key ^= material_key_term(piece, piece_count(position, piece)) ^
                                 material_key_term(captured, piece_count(position, captured)) ^
                                 material_key_term(promotion, piece_count(position, promotion) + 1);
        position.squares[to] = static_cast<uint8_t>(promotion);
        position.piece_bb[piece] ^= from_bit;
        position.piece_bb[promotion] ^= to_bit;
        position.piece_bb[captured] ^= to_bit;
        position.occupied_by[mover] ^= move->from_to;
        position.occupied_by[opponent] ^= to_bit;
        position.occupied ^= from_bit;
        position.halfmove_clock = 0;
        update_check_state(position, from, to, opponent);
        break;
    }
    }

    // The key is complete only here, after a double push may have added its en passant file.
    push_history(position);
    return 1;
}

// On entry the side to move is the opponent of the side that made the move. The toggles restore
// the boards only from the exact position that move left behind.
void undo_move(Board& position, const UndoRecord& undo) {
    const Move* move = undo.move;
    const int opponent = position.side_to_move;
    const int mover = opponent ^ 1;
    const int from = move->from;
    const int to = move->to;
    const int piece = move->piece;
    const int captured = move->captured;

    position.halfmove_clock = undo.halfmove_clock;
    position.checker_square = undo.checker_square;
    position.en_passant = undo.en_passant;
    position.checkers_count = undo.checkers_count;
    position.castling_rights = undo.castling_rights;
    position.key = undo.key;
    position.pawn_king_key = undo.pawn_king_key;
    position.material_key = undo.material_key;
    position.squares[from] = static_cast<uint8_t>(piece);
    position.side_to_move = static_cast<uint8_t>(mover);
    --game_history_count;

    const uint64_t from_bit = square_bit(from);
    const uint64_t to_bit = square_bit(to);
    switch (move->kind) {
    case MOVE_CASTLE: {
        const CastleRule& rule = castle_rules[move->index];
        // The king is already back on `from`. The two guards keep it there when it never left or
        // when the rook had landed on that square. The rook is written last, because its start may
        // be the square just cleared.
        if (from != to) position.squares[to] = 0;
        if (from != rule.rook_to) position.squares[rule.rook_to] = 0;
        position.squares[rule.rook_from] = rule.rook_piece;
        position.occupied ^= rule.rook_from_to ^ move->from_to;
        position.occupied_by[mover] ^= rule.rook_from_to ^ move->from_to;
        position.piece_bb[piece] ^= move->from_to;
        // make_move toggled this rook through side_pieces, so both names must reach the same
        // bitboard.
        position.piece_bb[rule.rook_piece] ^= rule.rook_from_to;
        position.king_square[mover] = static_cast<uint8_t>(from);
        break;
    }
    case MOVE_PAWN_PUSH:
    case MOVE_PAWN_DOUBLE:
    case MOVE_PIECE:
    case MOVE_KING:
        position.squares[to] = 0;
        position.occupied ^= move->from_to;
        position.occupied_by[mover] ^= move->from_to;
        position.piece_bb[piece] ^= move->from_to;
        if (move->kind == MOVE_KING) position.king_square[mover] = static_cast<uint8_t>(from);
        break;
    case MOVE_PAWN_TAKES_PAWN:
    case MOVE_PAWN_CAPTURE:
    case MOVE_PIECE_CAPTURE:
    case MOVE_PIECE_TAKES_PAWN:
    case MOVE_KING_CAPTURE:
    case MOVE_KING_TAKES_PAWN:
        // Writing the victim back also removes the mover, so `to` stays set in the occupancy.
        position.squares[to] = static_cast<uint8_t>(captured);
        position.occupied ^= from_bit;
        position.occupied_by[mover] ^= move->from_to;
        position.piece_bb[piece] ^= move->from_to;
        position.piece_bb[captured] ^= to_bit;
        position.occupied_by[opponent] ^= to_bit;
        if (move->kind >= MOVE_KING_CAPTURE) position.king_square[mover] = static_cast<uint8_t>(from);
        break;
    case MOVE_EN_PASSANT: {
        const int taken = mover == WHITE ? to - 8 : to + 8;
        const uint64_t taken_bit = square_bit(taken);
        position.squares[to] = 0;
        position.squares[taken] = static_cast<uint8_t>(opponent * BLACK_PIECE + PAWN);
        position.piece_bb[piece] ^= move->from_to;
        position.occupied_by[mover] ^= move->from_to;
        position.occupied ^= move->from_to ^ taken_bit;
        position.piece_bb[captured] ^= taken_bit;
        position.occupied_by[opponent] ^= taken_bit;
        break;
    }
    case MOVE_PROMOTION:
        position.squares[to] = 0;
        position.occupied ^= move->from_to;
        position.occupied_by[mover] ^= move->from_to;
        // Pawn and promoted piece live in different bitboards, so each gets one bit and from_to
        // serves only the occupancy.
        position.piece_bb[piece] ^= from_bit;
        position.piece_bb[move->promotion] ^= to_bit;
        break;
    case MOVE_PROMOTION_CAPTURE:
        position.squares[to] = static_cast<uint8_t>(captured);
        position.occupied ^= from_bit;
        position.piece_bb[piece] ^= from_bit;
        position.occupied_by[mover] ^= move->from_to;
        position.occupied_by[opponent] ^= to_bit;
        position.piece_bb[move->promotion] ^= to_bit;
        position.piece_bb[captured] ^= to_bit;
        break;
    }
}

void unmake_move(const UndoRecord& undo) { undo_move(board, undo); }

// Rights, material and check fields are not saved because a pass changes none of them. An existing
// checker count would pass to the other side, so the side to move must not be in check.
void make_null_move(UndoRecord& undo) {
    undo.en_passant = board.en_passant;
    undo.halfmove_clock = board.halfmove_clock;
    undo.key = board.key;
    undo.pawn_king_key = board.pawn_king_key;
    board.side_to_move ^= 1;
    board.key ^= side_key;
    // The pawn_key_delta of a real move holds side_key too, so a pass has to flip it to keep this
    // key in step with the turn.
    board.pawn_king_key ^= side_key;
    if (board.en_passant) {
        board.key ^= en_passant_keys[std::countr_zero(board.en_passant) & 7];
        board.en_passant = 0;
    }
    count_quiet_ply(board);
    push_history(board);
}

void unmake_null_move(const UndoRecord& undo) {
    board.side_to_move ^= 1;
    board.key = undo.key;
    board.en_passant = undo.en_passant;
    board.halfmove_clock = undo.halfmove_clock;
    board.pawn_king_key = undo.pawn_king_key;
    // Matches the push in make_null_move; otherwise later keys would land one slot too far.
    --game_history_count;
}
