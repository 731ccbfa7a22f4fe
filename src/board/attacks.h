// Which pieces attack a square, the check state after a move, and whether a
// pseudo-legal move would leave the mover's own king attacked.
#pragma once

#include <bit>
#include <cstdint>

#include "board/castling.h"
#include "board/geometry.h"
#include "board/move_database.h"
#include "board/position.h"

inline int lowest_square(uint64_t set) { return std::countr_zero(set); }
inline int count_squares(uint64_t set) { return std::popcount(set); }

// The same sets as side_pieces[side], read without the pointer load.
inline const uint64_t* colour_pieces(const Board& b, int side) { return &b.piece_bb[BLACK_PIECE * side]; }

// An unblocked slider on a line through the square is exactly a slider in the
// square's magic attack set, so the slider groups are read from those.
// The empty-board rays are tested first: most squares have no slider on any
// line through them, and then the large attack tables are not read at all.
inline uint64_t diagonal_attackers(const Board& b, int square, int side) {
    const uint64_t* p = colour_pieces(b, side);
    uint64_t sliders = (p[BISHOP] | p[QUEEN]) & bishop_rays[square];
    return sliders ? bishop_attacks(square, b.occupied) & sliders : 0;
}

inline uint64_t straight_attackers(const Board& b, int square, int side) {
    const uint64_t* p = colour_pieces(b, side);
    uint64_t sliders = (p[ROOK] | p[QUEEN]) & rook_rays[square];
    return sliders ? rook_attacks(square, b.occupied) & sliders : 0;
}

// Square of one piece of `side` attacking `square` (pawn, knight, king,
// diagonal slider, straight slider, in that order; lowest square first), or
// NO_SQUARE.
inline uint8_t find_attacker(const Board& b, int square, int side) {
    const uint64_t* p = colour_pieces(b, side);
    uint64_t set = pawn_attackers[side][square] & p[PAWN];
    if (!set) set = knight_attacks[square] & p[KNIGHT];
    if (!set) set = king_attacks[square] & p[KING];
    if (!set) set = diagonal_attackers(b, square, side);
    if (!set) set = straight_attackers(b, square, side);
    return set ? static_cast<uint8_t>(lowest_square(set)) : NO_SQUARE;
}

inline int count_attackers(const Board& b, int square, int side) {
    const uint64_t* p = colour_pieces(b, side);
    return count_squares((pawn_attackers[side][square] & p[PAWN]) | (knight_attacks[square] & p[KNIGHT]) |
                         (king_attacks[square] & p[KING]) | diagonal_attackers(b, square, side) |
                         straight_attackers(b, square, side));
}

inline int is_square_attacked(const Board& b, int square, int side) {
    const uint64_t* p = colour_pieces(b, side);
    if ((pawn_attackers[side][square] & p[PAWN]) | (knight_attacks[square] & p[KNIGHT]) |
        (king_attacks[square] & p[KING]))
        return 1;
    return (diagonal_attackers(b, square, side) | straight_attackers(b, square, side)) != 0;
}

// After a move is applied: sets checkers_count and checker_square for `side`,
// the colour now to move. For castling, `to` is the rook's destination.
inline void update_check_state(Board& b, int from, int to, int side) {
    int king = b.king_square[side];
    int piece = b.squares[to];
    int mover = side ^ 1;
    b.checkers_count = 0;
    if (piece_reach[to][king] & (1u << piece)) {
        int type = piece_type(piece);
        if (type == KNIGHT || type == PAWN || (type != KING && !(squares_between[to][king] & b.occupied))) {
            b.checkers_count = 1;
            b.checker_square = static_cast<uint8_t>(to);
        }
    }
    uint32_t line = piece_reach[from][king] & ((1u << BISHOP) | (1u << ROOK));
    if (!line) return;
    const uint64_t* p = colour_pieces(b, mover);
    uint64_t sliders = line == (1u << BISHOP) ? p[BISHOP] | p[QUEEN] : p[ROOK] | p[QUEEN];
    for (uint64_t candidates = ray_beyond[king][from] & ~square_bit(to) & sliders; candidates;
         candidates &= candidates - 1) {
        int t = lowest_square(candidates);
        if (!(squares_between[king][t] & b.occupied)) {
            b.checkers_count = static_cast<uint8_t>(b.checkers_count + 1);
            b.checker_square = static_cast<uint8_t>(t);
            return;
        }
    }
}

// 1 when making the pseudo-legal move on the global board would leave the
// mover's king attacked. Only meaningful while the side to move is not in
// check. Unlike the make test it reads a trial occupancy of its own and leaves
// the board untouched.
inline int move_exposes_king(const Move& move) {
    const Board& b = board;
    int mover = b.side_to_move, opponent = mover ^ 1;
    int king = b.king_square[mover];
    const uint64_t* enemy = colour_pieces(b, opponent);
    if (move.kind == MOVE_CASTLE) {
        for (uint64_t s = castle_rules[move.index].safe_squares; s; s &= s - 1)
            if (is_square_attacked(b, lowest_square(s), opponent)) return 1;
        return 0;
    }
    if (piece_type(move.piece) == KING) return is_square_attacked(b, move.to, opponent);
    if (move.kind == MOVE_EN_PASSANT) {
        // Both pawns leave their squares: test every line through the king.
        int taken = mover == WHITE ? move.to - 8 : move.to + 8;
        uint64_t trial = b.occupied ^ move.from_to ^ square_bit(taken);
        uint64_t diagonal = (enemy[BISHOP] | enemy[QUEEN]) & bishop_rays[king];
        uint64_t straight = (enemy[ROOK] | enemy[QUEEN]) & rook_rays[king];
        return (diagonal && (bishop_attacks(king, trial) & diagonal)) ||
               (straight && (rook_attacks(king, trial) & straight));
    }
    uint64_t beyond = ray_beyond[king][move.from];
    if (!beyond) return 0;
    uint64_t trial = b.occupied ^ move.from_to ^ move.capture_square;
    beyond &= ~move.capture_square;
    uint64_t diagonal = beyond & bishop_rays[king] & (enemy[BISHOP] | enemy[QUEEN]);
    if (diagonal) return (bishop_attacks(king, trial) & diagonal) != 0;
    uint64_t straight = beyond & rook_rays[king] & (enemy[ROOK] | enemy[QUEEN]);
    return straight && (rook_attacks(king, trial) & straight);
}
