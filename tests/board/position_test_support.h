// Helpers for the board tests: one-time start-up, positions from FEN, moves by
// their text, and a field-by-field snapshot of the position.
#pragma once

#include "board_test_support.h"

#include "board/evasions.h"
#include "board/fen.h"
#include "board/initialise.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "uci/control.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

// Use this instead of calling the FEN reader directly, because it also brings the engine up and
// clears an option an earlier test may have left on. With the option at 0, castling is normally
// written as e1g1.
inline void set_test_position(const std::string& fen) {
    ensure_engine_initialised();
    engine_control.uci_chess960.store(0);
    set_position_from_fen(fen);
}

// The list the engine generates for the side to move (evasions when in check).
inline MoveList generate_for_position() {
    // Zeroed first, because the generators do not fill every field of the list.
    MoveList list{};
    // generate_moves is meant for positions outside check, so the checker count must select the
    // generator.
    if (board.checkers_count)
        generate_evasions(board, list);
    else
        generate_moves(list);
    return list;
}

inline std::vector<std::string> move_texts(const MoveList& list) {
    std::vector<std::string> texts;
    // The string is built straight away, as move_to_text reuses its buffer on the next call.
    for (int i = 0; i < list.count; ++i) texts.emplace_back(move_to_text(list.moves[i]));
    return texts;
}

inline std::string joined(const std::vector<std::string>& words) {
    std::string text;
    // The space goes in front of a word once there is text, so "a2a3" and "b2b3" become "a2a3
    // b2b3" with no trailing space, and an empty list gives "".
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// The generated record whose text is `text`, or null.
inline Move* find_generated(const MoveList& list, const std::string& text) {
    // The result points to the shared record and not into the list, so it stays usable after the
    // list is gone.
    for (int i = 0; i < list.count; ++i)
        if (text == move_to_text(list.moves[i])) return list.moves[i];
    return nullptr;
}

// Every position field of the board and the history count.
struct PositionSnapshot {
    // Indexed by piece code, where Black's codes are White's plus 8.
    std::array<uint64_t, 15> piece_bb;
    uint64_t occupied;
    std::array<uint64_t, 2> occupied_by;
    uint8_t side_to_move;
    uint64_t key, pawn_king_key, material_key;
    int32_t chess960;
    uint8_t castling_rights;
    uint64_t en_passant;
    std::array<uint8_t, 2> king_square;
    uint8_t checkers_count, checker_square;
    std::array<uint8_t, 64> squares;
    uint8_t halfmove_clock;
    int32_t history_count;

    // A member added to this struct is compared automatically, but snapshot() must fill it too.
    // Otherwise it is zero on both sides and differences go unseen.
    bool operator==(const PositionSnapshot&) const = default;
};

inline PositionSnapshot snapshot() {
    PositionSnapshot s{};
    // The size comes from the board's array, so the destination must be at least as large. The
    // same holds for the squares below.
    std::memcpy(s.piece_bb.data(), board.piece_bb, sizeof board.piece_bb);
    s.occupied = board.occupied;
    s.occupied_by = {board.occupied_by[0], board.occupied_by[1]};
    s.side_to_move = board.side_to_move;
    s.key = board.key;
    s.pawn_king_key = board.pawn_king_key;
    s.material_key = board.material_key;
    s.chess960 = board.chess960;
    s.castling_rights = board.castling_rights;
    s.en_passant = board.en_passant;
    s.king_square = {board.king_square[0], board.king_square[1]};
    s.checkers_count = board.checkers_count;
    s.checker_square = board.checker_square;
    std::memcpy(s.squares.data(), board.squares, sizeof board.squares);
    s.halfmove_clock = board.halfmove_clock;
    // The count is kept outside the board, and the history entries themselves are not part of the
    // snapshot.
    s.history_count = game_history_count;
    return s;
}

#include "board/attacks.h"
#include "board/keys.h"

#include <bit>

// Groups the three keys so that stored and recomputed values can be compared in one step.
struct PositionKeys {
    uint64_t key, pawn_king_key, material_key;
    bool operator==(const PositionKeys&) const = default;
};

// The three keys computed from the board's fields alone.
inline PositionKeys keys_from_scratch() {
    PositionKeys keys{0, 0, 0};
    for (int square = 0; square < 64; ++square) {
        const int code = board.squares[square];
        if (!code) continue;
        keys.key ^= piece_square_keys[code][square];
        // Pawns and kings go into both keys, other pieces only into the main one.
        if (piece_type(code) == PAWN || piece_type(code) == KING) keys.pawn_king_key ^= piece_square_keys[code][square];
    }
    for (int code = 1; code < 15; ++code) {
        // Codes 7 and 8 fall between the white and black pieces and name no piece. Kings are left
        // out of the material key.
        if (piece_type(code) == KING || piece_type(code) == 0 || piece_type(code) == 7) continue;
        // There is one term for the first, second and later piece of a code. Two knights give term
        // 1 ^ term 2, so losing one removes just term 2.
        for (int n = 1; n <= std::popcount(board.piece_bb[code]); ++n) keys.material_key ^= material_key_term(code, n);
    }
    keys.key ^= castle_keys[board.castling_rights];
    // The low three bits of the square are its file, so d3 and d6 use the same key.
    if (board.en_passant) keys.key ^= en_passant_keys[std::countr_zero(board.en_passant) & 7];
    // The side key is present when White is to move, and it goes into the main and pawn keys but
    // not the material key.
    if (board.side_to_move == WHITE) {
        keys.key ^= side_key;
        keys.pawn_king_key ^= side_key;
    }
    return keys;
}

inline PositionKeys current_keys() { return {board.key, board.pawn_king_key, board.material_key}; }

// What is wrong with the board's redundant fields, or "" when they agree.
inline std::string board_inconsistency() {
    // Gathers the colour sets from the piece bitboards, so that the stored occupancy is compared
    // with something independent of it. The first mismatch found is the one returned.
    uint64_t by_colour[2] = {0, 0};
    for (int code = 1; code < 15; ++code) {
        if (piece_type(code) == 0 || piece_type(code) == 7) continue;
        by_colour[piece_colour(code)] |= board.piece_bb[code];
        for (int square = 0; square < 64; ++square) {
            // Works in both directions: a bit without its piece on the square fails, and so does a
            // piece without its bit.
            if (((board.piece_bb[code] >> square) & 1) != (board.squares[square] == code))
                return "squares and bitboards differ at square " + std::to_string(square);
        }
    }
    if (by_colour[0] != board.occupied_by[0] || by_colour[1] != board.occupied_by[1]) return "occupied_by";
    if (board.occupied != (by_colour[0] | by_colour[1])) return "occupied";
    for (int colour = 0; colour < 2; ++colour) {
        // Equality with a single bit also demands exactly one king per colour.
        if (board.piece_bb[make_piece(colour, KING)] != square_bit(board.king_square[colour])) return "king_square";
    }
    const int side = board.side_to_move;
    const int checkers = count_attackers(board, board.king_square[side], side ^ 1);
    if (checkers != board.checkers_count) return "checkers_count";
    // The square is compared only for a single checker. With two, either could be the stored one,
    // and outside check the field has no meaning.
    if (checkers && find_attacker(board, board.king_square[side], side ^ 1) != board.checker_square &&
        checkers == 1)
        return "checker_square";
    if (!(keys_from_scratch() == current_keys())) return "keys differ from a recomputation";
    // The entry at the count itself holds the current position's key, so the count is the index of
    // the top and not one past it.
    if (game_history[game_history_count] != board.key) return "game_history top";
    return "";
}
