// The position record: squares, colours, piece codes, castling bits, the one
// global Board with its search stack, the undo record and the key history.
#pragma once

#include <cstdint>

#include "search/search_stack.h"

struct Move;

// Squares a1 = 0 ... h8 = 63; file = square & 7, rank = square >> 3.
enum : uint8_t {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
};
constexpr uint8_t NO_SQUARE = 0xFF;

constexpr int WHITE = 0;
constexpr int BLACK = 1;

// Piece codes: type = code & 7, colour = code >> 3. The order of the types
// indexes many tables.
constexpr uint8_t NO_PIECE = 0;
constexpr uint8_t KNIGHT = 1;
constexpr uint8_t BISHOP = 2;
constexpr uint8_t ROOK = 3;
constexpr uint8_t QUEEN = 4;
constexpr uint8_t PAWN = 5;
constexpr uint8_t KING = 6;
constexpr uint8_t BLACK_PIECE = 8;

constexpr uint8_t CASTLE_WHITE_SHORT = 1;
constexpr uint8_t CASTLE_WHITE_LONG = 2;
constexpr uint8_t CASTLE_BLACK_SHORT = 4;
constexpr uint8_t CASTLE_BLACK_LONG = 8;

constexpr int piece_type(int code) { return code & 7; }
constexpr int piece_colour(int code) { return code >> 3; }
constexpr uint8_t make_piece(int colour, int type) { return static_cast<uint8_t>(colour * BLACK_PIECE + type); }
constexpr int square_file(int square) { return square & 7; }
constexpr int square_rank(int square) { return square >> 3; }
constexpr uint64_t square_bit(int square) { return 1ULL << square; }

constexpr int PLY_RECORD_COUNT = 128;

struct alignas(64) Board {
    uint64_t piece_bb[15];
    // side_pieces[c][type] is colour c's set of that type (type 1..6); set at start-up.
    uint64_t* side_pieces[2];
    uint64_t occupied;
    uint64_t occupied_by[2];
    uint8_t side_to_move;
    uint64_t key;
    uint64_t pawn_king_key;
    uint64_t material_key;
    int32_t chess960;
    uint8_t castling_rights;
    uint64_t en_passant;  // bit of the square, or 0
    uint8_t king_square[2];
    uint8_t checkers_count;
    uint8_t checker_square;
    uint8_t squares[64];
    uint8_t halfmove_clock;
    PlyRecord plies[PLY_RECORD_COUNT];
};

extern Board board;

struct UndoRecord {
    Move* move;
    uint8_t castling_rights;
    uint64_t en_passant;
    uint8_t checker_square;
    uint8_t halfmove_clock;
    uint8_t checkers_count;
    uint64_t key;
    uint64_t pawn_king_key;
    uint64_t material_key;
};

// Keys of the position set from FEN and of every position reached since;
// game_history[game_history_count] is the current position's key.
constexpr int GAME_HISTORY_SIZE = 1024;
extern uint64_t game_history[GAME_HISTORY_SIZE];
extern int32_t game_history_count;
