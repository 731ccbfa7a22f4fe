/*
 * Feeds FEN texts to set_position_from_fen and checks what it leaves in the global board, the
 * castling rules, the move database and the game history. Accepted texts are checked field by
 * field, with optional or odd fields expected to fall back to defaults. Refused texts must print
 * one exact reason and leave the state untouched, which is checked by comparing snapshots taken
 * before and after the call. Because this state is global, the fixture clears it before a test and
 * puts the start position back afterwards.
 */
#include "board/fen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/castling.h"
#include "board/keys.h"
#include "board/move_database.h"
#include "board/attacks.h"
#include "board_test_support.h"
#include "uci/command_loop.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Gives the tests a common starting state and restores it afterwards. Both halves matter, since a
// Chess960 text changes the castling rules and the UCI option for whatever test runs next.
class FenReader : public testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        new_game_clear();
    }
    void TearDown() override {
        // The clear comes first because reading an orthodox FEN does not switch the Chess960
        // option off again.
        new_game_clear();
        set_position_from_fen(START);
    }
    // The ASSERT ends this helper, not the calling test, so after a refused text the later
    // expectations run against the previous position.
    void set(const std::string& fen) { ASSERT_TRUE(set_position_from_fen(fen)) << fen; }
};

TEST_F(FenReader, StartPosition) {
    set(START);
    // 15 is 1 + 2 + 4 + 8, one bit for each of the four castling rights.
    EXPECT_EQ(board.castling_rights, 15);
    EXPECT_EQ(board.en_passant, 0u);
    EXPECT_EQ(board.key, 0x463b96181691fc9cULL);
    EXPECT_EQ(board.side_to_move, WHITE);
    EXPECT_EQ(board.chess960, 0);
    EXPECT_EQ(board.checkers_count, 0);
    EXPECT_EQ(board.checker_square, NO_SQUARE);
    EXPECT_EQ(board.king_square[WHITE], E1);
    EXPECT_EQ(board.king_square[BLACK], E8);
    EXPECT_EQ(board.squares[D8], QUEEN + BLACK_PIECE);
    // Bit 0 is a1 and bit 63 is h8: the low 16 bits are ranks 1 and 2, the high 16 bits ranks 7
    // and 8.
    EXPECT_EQ(board.occupied, 0xFFFF00000000FFFFULL);
    EXPECT_EQ(board.occupied_by[BLACK], 0xFFFF000000000000ULL);
    EXPECT_EQ(board.piece_bb[PAWN], 0xFF00ULL);
    EXPECT_EQ(board.side_pieces[BLACK][KNIGHT], squares_named({"b8", "g8"}));
    // Castling entry 0 is White's short side and entry 3 is Black's long side.
    EXPECT_EQ(castle_rules[0].king_from, E1);
    EXPECT_EQ(castle_rules[3].rook_from, A8);
    EXPECT_EQ(engine_control.uci_chess960.load(), 0);
}

TEST_F(FenReader, EnPassantSquares) {
    // No black pawn can take on e3: dropped, and not in the key.
    set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
    EXPECT_EQ(board.en_passant, 0u);
    EXPECT_EQ(board.key, 0x823c9b50fd114196ULL);

    set("4k3/8/8/3pP3/8/8/8/4K3 w - -");
    // The key without an en passant square is the baseline; a kept square must add exactly one XOR
    // term to it.
    uint64_t without = board.key;
    // With White to move, the d-file letter alone gives d6. Even the wrong rank in "d3" leads
    // there, because the rank follows from the side to move.
    for (const char* field : {"d6", "d3", "d"}) {
        set(std::string("4k3/8/8/3pP3/8/8/8/4K3 w - ") + field);
        EXPECT_EQ(board.en_passant, squares_named({"d6"})) << field;
        // Index 3 is the d-file, counted from a = 0.
        EXPECT_EQ(board.key, without ^ en_passant_keys[3]) << field;
    }
    set("4k3/8/8/8/3Pp3/8/8/4K3 b - d3");
    EXPECT_EQ(board.en_passant, squares_named({"d3"}));
}

// Reads the same placement twice, first with empty castling and en passant fields and then with
// odd ones. Equal keys show that the dropped field left no trace in the hash.
TEST_F(FenReader, OddFieldsAreDropped) {
    struct Case {
        const char* placement;
        const char* fields;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3", "w - z"},
        {"4k3/8/8/3pP3/8/8/8/4K3", "w - 9"},
        {"4k3/8/8/3pP3/8/8/8/4K3", "w - D6"},
        // No pawn beyond the square that could have made the double step.
        {"4k3/8/8/4P3/8/8/8/4K3", "w - d6"},
        // The pawn's start square is occupied, so it cannot have come from there.
        {"4k3/3n4/8/3pP3/8/8/8/4K3", "w - d6"},
        // A rook-file letter without a rook on that file.
        {"4k3/8/8/3pP3/8/8/8/4K3", "w G -"},
        {"4k3/8/8/3pP3/8/8/8/4K3", "w KQkqabcdefghABCDEFGH -"},
    };
    for (const Case& c : cases) {
        set(std::string(c.placement) + " w - -");
        uint64_t plain = board.key;
        std::string fen = std::string(c.placement) + " " + c.fields;
        set(fen);

        EXPECT_EQ(board.en_passant, 0u) << fen;
        EXPECT_EQ(board.castling_rights, 0) << fen;
        EXPECT_EQ(board.chess960, 0) << fen;
        EXPECT_EQ(board.key, plain) << fen;
    }
    // Checked after the whole table: a file letter that is dropped must not turn the Chess960
    // option on either.
    EXPECT_EQ(engine_control.uci_chess960.load(), 0);
    // The start square d7 of a d6 target holds a piece: the square is still dropped
    // when a second piece stands on d6 itself.
    set("4k3/8/3n4/3pP3/8/8/8/4K3 w - d6");
    EXPECT_EQ(board.en_passant, 0u);
}

// In the first text the rook stands on a1 but the king is on e2, so the letter A is dropped. In
// the second the king is on e1 and the right is kept.
TEST_F(FenReader, RookFileLetterNeedsKingOnItsBackRank) {
    set("7k/8/8/8/8/8/4K3/R7 w A -");
    EXPECT_EQ(board.castling_rights, 0);
    EXPECT_EQ(board.chess960, 0);
    set("7k/8/8/8/8/8/8/R3K3 w A -");
    EXPECT_EQ(board.castling_rights, CASTLE_WHITE_LONG);
    // King e1 and rook a1 are the orthodox squares, yet the file letter in place of Q is enough to
    // mark the position as Chess960.
    EXPECT_EQ(board.chess960, 1);
    EXPECT_EQ(engine_control.uci_chess960.load(), 1);
}

// With no side field White is to move, unless that would leave Black's king in check with White to
// move. In the second text the rook on h8 attacks a8 along the rank, so Black gets the move.
TEST_F(FenReader, BoardOnly) {
    set("8/8/8/8/8/8/8/K6k");
    EXPECT_EQ(board.side_to_move, WHITE);
    EXPECT_EQ(board.castling_rights, 0);
    EXPECT_EQ(board.en_passant, 0u);
    set("k6R/8/8/8/8/8/8/K7");
    EXPECT_EQ(board.side_to_move, BLACK);
    EXPECT_EQ(board.checkers_count, 1);
    EXPECT_EQ(board.checker_square, H8);
}

TEST_F(FenReader, Chess960RookFiles) {
    // The case of a letter gives the colour and the letter itself the rook's file, so the order
    // within the field must not matter.
    for (const char* letters : {"HAha", "aHhA", "hAaH"}) {
        set(std::string("rbbqnknr/pppppppp/8/8/8/8/PPPPPPPP/RBBQNKNR w ") + letters + " -");
        EXPECT_EQ(board.castling_rights, 15) << letters;
        EXPECT_EQ(board.chess960, 1);
        EXPECT_EQ(engine_control.uci_chess960.load(), 1);
        // The king starts on f1, but the target squares stay the usual ones: king to g1 or c1,
        // rook to f1 or d1. On the short side the rook therefore lands on the king's own starting
        // square.
        EXPECT_EQ(castle_rules[0].king_from, F1);
        EXPECT_EQ(move_database[0].to, G1);
        EXPECT_EQ(castle_rules[0].rook_from, H1);
        EXPECT_EQ(castle_rules[0].rook_to, F1);
        EXPECT_EQ(move_database[1].to, C1);
        EXPECT_EQ(castle_rules[1].rook_from, A1);
        EXPECT_EQ(castle_rules[1].rook_to, D1);
        EXPECT_EQ(castle_rules[2].king_from, F8);
        EXPECT_EQ(move_database[2].to, G8);
        EXPECT_EQ(castle_rules[3].rook_to, D8);
        EXPECT_EQ(move_database[3].to, C8);
        // Moves from the king's square clear both rights of that colour.
        EXPECT_EQ(move_lookup[F1][E2][KING]->castling_mask, 12);
    }
    // The reader never switches the option off; the new-game clear does, and
    // drops the rights whose king and rook are not on the orthodox squares.
    set("rbbqnknr/pppppppp/8/8/8/8/PPPPPPPP/RBBQNKNR w - -");
    EXPECT_EQ(board.chess960, 0);
    EXPECT_EQ(engine_control.uci_chess960.load(), 1);
    set("rbbqnknr/pppppppp/8/8/8/8/PPPPPPPP/RBBQNKNR w HAha -");
    // Taken with four rights set, so that the key after the clear can be derived from it.
    uint64_t key = board.key;
    new_game_clear();
    EXPECT_EQ(engine_control.uci_chess960.load(), 0);
    EXPECT_EQ(board.chess960, 0);
    EXPECT_EQ(castle_rules[0].king_from, E1);
    EXPECT_EQ(board.castling_rights, 0);
    // castle_keys[0] is zero, so dropping four rights at once is a single XOR with
    // castle_keys[15].
    EXPECT_EQ(board.key, key ^ castle_keys[15]);
    // The current history entry must follow the corrected key, or repetition checks would compare
    // against the old one.
    EXPECT_EQ(game_history[game_history_count], board.key);
}

TEST_F(FenReader, OrthodoxLetters) {
    set("r3k2r/8/8/8/8/8/8/R3K2R w qkQK -");
    EXPECT_EQ(board.castling_rights, 15);
    set("1r2k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    // Black's queenside rook is on b8 instead of a8, so q is dropped and the other three letters
    // stand.
    EXPECT_EQ(board.castling_rights, CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG | CASTLE_BLACK_SHORT);
    EXPECT_EQ(board.chess960, 0);
    set("r3k2r/8/8/8/8/8/8/R4K1R w KQkq -");
    // White's king on f1 costs White both rights, even with a rook still on a1.
    EXPECT_EQ(board.castling_rights, CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);
    set("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 12 40");
    // The counters 12 and 40 in the text are accepted but not taken over: the clock starts at 0.
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_EQ(castle_setup_changed, 0);
}

// Holds the part of the global state that a refused FEN must leave alone: the board up to its
// plies member, the history count and the first four history keys.
struct Snapshot {
    Board position;
    int32_t history_count;
    uint64_t history[4];
};

Snapshot take_snapshot() {
    Snapshot s;
    // Only the bytes in front of plies are copied. The rest of s.position is not filled in, so
    // same_as has to stop at the same offset. The cast to void* tells the compiler that the raw
    // copy is intended.
    std::memcpy(static_cast<void*>(&s.position), &board, offsetof(Board, plies));
    s.history_count = game_history_count;
    std::memcpy(s.history, game_history, sizeof s.history);
    return s;
}

bool same_as(const Snapshot& s) {
    return std::memcmp(&s.position, &board, offsetof(Board, plies)) == 0 && s.history_count == game_history_count &&
           std::memcmp(s.history, game_history, sizeof s.history) == 0;
}

TEST_F(FenReader, RejectedFensLeaveThePositionAsItWas) {
    struct Case {
        // A std::string rather than a pointer, because the two overlong texts at the end of the
        // table are put together at run time.
        std::string fen;
        // Ranks are judged by their sum: "44" is a full rank, while "RNBQKBNR1" comes to nine
        // squares. The text with q7 on rank 6 gives Black 8 + 8 + 1 = 17 pieces. In the triple
        // check, the bishop on b4, the knight on d3 and the rook on a1 all attack e1.
        const char* reason;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "more than 8 ranks"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "a rank has fewer than 8 squares"},
        {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR1 w KQkq -", "a rank has more than 8 squares"},
        {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "a rank has more than 8 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "fewer than 8 ranks"},
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "a rank has fewer than 8 squares"},
        {"", "fewer than 8 ranks"},
        {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -", "a side has not exactly one king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w KQkq -", "a side has not exactly one king"},
        {"rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQkq -", "a pawn stands on rank 1 or 8"},
        {"4k3/8/8/8/8/8/8/p3K3 w - -", "a pawn stands on rank 1 or 8"},
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - -", "a side has more than 8 pawns"},
        {"qqqqkqqq/qqqqqqqq/q7/8/8/8/8/4K3 b - -", "a side has more than 16 pieces"},
        {"4k3/8/8/8/8/8/8/4K2r b - -", "the side not to move is in check"},
        {"R3k3/8/8/8/8/8/8/4K3 w - -", "the side not to move is in check"},
        {"4k3/8/8/8/1b6/3n4/8/r3K3 w - -", "more than two pieces give check"},
        {std::string(2000, '8') + " w - -", "a word is too long"},
        {std::string(START) + " 0 " + std::string(1024, '1'), "a word is too long"},
    };
    set("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6");
    // A successful read resets the count to 0, so these made-up history values reveal a reader
    // that starts resetting before it has finished checking the text.
    game_history_count = 2;
    game_history[1] = 11;
    game_history[2] = 22;
    for (const Case& c : cases) {
        Snapshot before = take_snapshot();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(set_position_from_fen(c.fen)) << c.fen;
        // The whole output is compared, so a second message or a missing newline fails as well.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("info string invalid FEN: ") + c.reason + "\n")
            << c.fen;
        EXPECT_TRUE(same_as(before)) << c.fen;
    }
    EXPECT_EQ(game_history_count, 2);
    EXPECT_EQ(board.en_passant, squares_named({"d6"}));
}

TEST_F(FenReader, UnusualButAcceptedPlacement) {
    // Skipped characters stay skipped; ten knights and sixteen pieces are legal.
    set("4k3/8/8/8/8/8/NNNNNNNN/KNNxx5 w - -");
    // Eight knights on rank 2 and two on rank 1. In "KNNxx5" the x characters take up no square,
    // so that rank adds up to 1 + 2 + 5 = 8.
    EXPECT_EQ(count_squares(board.piece_bb[KNIGHT]), 10);
    set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    EXPECT_EQ(board.side_to_move, WHITE);
    EXPECT_EQ(board.castling_rights, 0);
    // Double check is accepted.
    set("4k3/8/8/8/1b6/3n4/8/4K3 w - -");
    EXPECT_EQ(board.checkers_count, 2);
    EXPECT_EQ(board.checker_square, D3);  // the knight before the slider
}

}  // namespace
