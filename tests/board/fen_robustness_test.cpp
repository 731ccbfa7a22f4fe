// Mangled FEN texts: each is either refused with the position kept, or read
// into a position whose fields agree with one another.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board_test_support.h"
#include "uci/command_loop.h"

namespace {

// Rebuilds the key by XOR from the mailbox, castling rights, en passant square and side to move.
// It doesn't read the piece bitboards, so a piece present in only one of the two representations
// shows up as a mismatch in expect_consistent_position.
uint64_t key_from_scratch() {
    uint64_t key = castle_keys[board.castling_rights];
    for (int s = 0; s < 64; ++s)
        if (board.squares[s]) key ^= piece_square_keys[board.squares[s]][s];
    // Squares count from a1 = 0, so the low three bits are the file: d6 is 43, and 43 & 7 = 3
    // picks the d-file key.
    if (board.en_passant) key ^= en_passant_keys[lowest_square(board.en_passant) & 7];
    if (board.side_to_move == WHITE) key ^= side_key;
    return key;
}

// Cross-checks the board's redundant fields. A failed ASSERT returns from this helper alone, so
// the trial loop that called it carries on with the next text.
void expect_consistent_position(const std::string& fen) {
    uint64_t union_of_pieces[2] = {0, 0};
    for (int code = 1; code < 15; ++code) {
        if (code == 7 || code == 8) continue;
        union_of_pieces[piece_colour(code)] |= board.piece_bb[code];
        // set & (set - 1) clears the lowest set bit, so the loop visits each square of the set
        // once.
        for (uint64_t set = board.piece_bb[code]; set; set &= set - 1)
            ASSERT_EQ(board.squares[lowest_square(set)], code) << fen;
    }
    ASSERT_EQ(union_of_pieces[WHITE], board.occupied_by[WHITE]) << fen;
    ASSERT_EQ(union_of_pieces[BLACK], board.occupied_by[BLACK]) << fen;
    ASSERT_EQ(board.occupied, board.occupied_by[WHITE] | board.occupied_by[BLACK]) << fen;
    // Comparing the whole king set with a single bit also proves that the colour has exactly one
    // king.
    for (int colour = 0; colour < 2; ++colour)
        ASSERT_EQ(board.piece_bb[make_piece(colour, KING)], square_bit(board.king_square[colour])) << fen;
    ASSERT_EQ(board.key, key_from_scratch()) << fen;
    ASSERT_EQ(game_history[0], board.key);
    int side = board.side_to_move;
    // The side that has just moved may not have left its king attacked by the side to move.
    ASSERT_EQ(is_square_attacked(board, board.king_square[side ^ 1], side), 0) << fen;
    ASSERT_EQ(board.checkers_count, count_attackers(board, board.king_square[side], side ^ 1)) << fen;
    ASSERT_LE(board.checkers_count, 2) << fen;
    // Rights 0 and 1 belong to White and 2 and 3 to Black, hence r >> 1 as the colour.
    for (int r = 0; r < 4; ++r) {
        if (!(board.castling_rights & (1 << r))) continue;
        ASSERT_EQ(board.squares[castle_rules[r].king_from], make_piece(r >> 1, KING)) << fen;
        ASSERT_EQ(board.squares[castle_rules[r].rook_from], castle_rules[r].rook_piece) << fen;
    }
}

TEST(FenRobustness, MangledTextsNeverCorruptThePosition) {
    ensure_engine_initialised();
    const std::string seeds[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "rbbqnknr/pppppppp/8/8/8/8/PPPPPPPP/RBBQNKNR w HAha -",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
    };
    const char alphabet[] = "pnbrqkPNBRQK12345678/ wb-KQkqABCDEFGHabcdefgh09x";
    // The fixed seed makes a failing text reproducible.
    std::mt19937 random(4242);
    for (int trial = 0; trial < 2000; ++trial) {
        std::string fen = seeds[trial % 4];
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the length: an insertion then appends, while a replacement or
            // deletion does nothing.
            size_t at = random() % (fen.size() + 1);
            char c = alphabet[random() % (sizeof alphabet - 1)];
            switch (random() % 3) {
            case 0: fen.insert(at, 1, c); break;
            case 1: if (at < fen.size()) fen[at] = c; break;
            default: if (at < fen.size()) fen.erase(at, 1); break;
            }
        }
        // The board carries over between trials, so a refused text is compared with whatever
        // position the last accepted one left.
        uint64_t key_before = board.key;
        uint8_t squares_before[64];
        std::memcpy(squares_before, board.squares, 64);
        testing::internal::CaptureStdout();
        bool accepted = set_position_from_fen(fen);
        std::string said = testing::internal::GetCapturedStdout();
        if (accepted) {
            ASSERT_EQ(said, "") << fen;
            expect_consistent_position(fen);
        } else {
            ASSERT_EQ(said.rfind("info string invalid FEN: ", 0), 0u) << fen;
            ASSERT_EQ(board.key, key_before) << fen;
            ASSERT_EQ(std::memcmp(squares_before, board.squares, 64), 0) << fen;
        }
    }
    // The board is global, and one seed uses Chess960 castling, so later tests need a clean state.
    new_game_clear();
    set_position_from_fen(seeds[0]);
}

}  // namespace
