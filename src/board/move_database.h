// The database of every move record, its lookup index and capture values.
#pragma once

#include <cstdint>

enum MoveKind : int32_t {
    MOVE_CASTLE = 0,
    MOVE_PAWN_PUSH = 1,
    MOVE_PAWN_DOUBLE = 2,
    MOVE_PAWN_TAKES_PAWN = 3,
    MOVE_PAWN_CAPTURE = 4,
    MOVE_EN_PASSANT = 5,
    MOVE_PROMOTION = 6,
    MOVE_PROMOTION_CAPTURE = 7,
    MOVE_PIECE = 8,
    MOVE_PIECE_CAPTURE = 9,
    MOVE_PIECE_TAKES_PAWN = 10,
    MOVE_KING = 11,
    MOVE_KING_CAPTURE = 12,
    MOVE_KING_TAKES_PAWN = 13,
};

struct Move {
    int32_t kind;  // a MoveKind
    uint8_t piece;
    uint8_t captured;  // the enemy pawn's code for en passant
    uint8_t from;      // castling: the king's square
    uint8_t to;        // castling: the king's destination
    uint64_t from_to;
    uint64_t capture_square;  // 0 for en passant and non-captures
    uint8_t promotion;
    uint64_t key_delta;
    uint64_t pawn_key_delta;
    uint8_t castling_mask;
    int32_t index;  // ordinal; for records 0..3 also the castle rule
    int32_t history;
    int32_t capture_score;
    Move* countermove;
};

constexpr int MOVE_DATABASE_SIZE = 43764;
// First records of the groups the database is laid out in.
constexpr int FIRST_WHITE_PIECE_MOVE = 1340;
constexpr int FIRST_BLACK_PIECE_MOVE = 22552;

extern Move move_database[MOVE_DATABASE_SIZE];

// [from][to][mover's piece code]: the first record of the group of that move
// (add the captured type, or the promotion offsets); null where none starts.
extern Move* move_lookup[64][64][15];

inline constexpr int capture_values[15] = {0, 350, 350, 500, 900, 100, 10000, 0,
                                           0, 350, 350, 500, 900, 100, 10000};

void build_move_database();
