// The "position" command on the board: start position, FEN, castling in both
// texts, promotions, the move-list markers, and rejected move words.
#include "board/position_test_support.h"

#include "uci/position_command.h"

#include <gtest/gtest.h>

namespace {

// Runs one "position" line; returns what it printed.
std::string run_position(const std::string& line) {
    ensure_engine_initialised();
    // A test that ran earlier may have left the option on. With it cleared here, the Chess960
    // cases below get their castling rules from the FEN alone.
    engine_control.uci_chess960.store(0);
    testing::internal::CaptureStdout();
    handle_position(line);
    return testing::internal::GetCapturedStdout();
}

// The trailing space lets a move be appended directly; with nothing appended, the list is simply
// empty.
const std::string START = "position startpos moves ";

TEST(PositionCommand, PolyglotKeysOfPublishedSequences) {
    struct Sequence {
        const char* moves;
        uint64_t key;
    };
    // The sequences reach the parts of a key that are easy to get wrong: a double step beside an
    // enemy pawn that could take en passant (f7f5, c2c4), the capture itself (b4c3), and castling
    // rights lost by king moves (e1e2, e8f7) and a rook move (a1a3).
    const Sequence sequences[] = {
        {"", 0x463b96181691fc9cULL},
        {"e2e4", 0x823c9b50fd114196ULL},
        {"e2e4 d7d5", 0x0756b94461c50fb0ULL},
        {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ULL},
        {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ULL},
        {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ULL},
        {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ULL},
        {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ULL},
        {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ULL},
    };
    for (const Sequence& s : sequences) {
        EXPECT_EQ(run_position(START + s.moves), "") << s.moves;
        EXPECT_EQ(board.key, s.key) << s.moves;
        // The published key checks the result, while this compares the keys kept up to date move
        // by move with ones computed afresh from the board.
        EXPECT_EQ(keys_from_scratch(), current_keys()) << s.moves;
        // The entry at index game_history_count is the current position, so the start position
        // sits at index 0 and the count equals the moves played.
        EXPECT_EQ(game_history[game_history_count], board.key) << s.moves;
    }
}

TEST(PositionCommand, StartPositionAndMoveCount) {
    for (const char* line : {"position startpos", "position startpos moves", "POSITION STARTPOS"}) {
        run_position(line);
        EXPECT_EQ(board.key, 0x463b96181691fc9cULL) << line;
        EXPECT_EQ(game_history_count, 0) << line;
    }
    run_position(START + "e2e4 e7e5 g1f3");
    EXPECT_EQ(board.side_to_move, BLACK);
    // The knight move comes right after the double step e7e5, so no en passant square may remain
    // from it.
    EXPECT_EQ(board.en_passant, 0u);
    EXPECT_EQ(game_history_count, 3);
}

TEST(PositionCommand, CastlingByKingStepAndByKingTakesRook) {
    // In an orthodox position both texts mean the same short castling: e1g1 names the king's
    // destination, e1h1 the rook's square.
    for (const char* move : {"e1g1", "e1h1"}) {
        run_position(std::string("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves ") + move);
        EXPECT_EQ(board.squares[G1], KING) << move;
        EXPECT_EQ(board.squares[F1], ROOK) << move;
        // Castling costs White both of its rights and leaves Black's untouched.
        EXPECT_EQ(board.castling_rights, CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG) << move;
    }
    run_position("position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8a8");
    EXPECT_EQ(board.squares[C8], KING + BLACK_PIECE);
    EXPECT_EQ(board.squares[D8], ROOK + BLACK_PIECE);
}

TEST(PositionCommand, Chess960CastlingOnlyAsKingTakesRook) {
    // The castling letters name the rooks' files, h and a, and the king starts on b1 between them.
    const std::string fen = "position fen 1k5r/8/8/8/8/8/8/RK5R w HA - moves ";
    run_position(fen + "b1a1");
    EXPECT_EQ(board.squares[C1], KING);
    EXPECT_EQ(board.squares[D1], ROOK);
    run_position(fen + "b1h1");
    EXPECT_EQ(board.squares[G1], KING);
    EXPECT_EQ(board.squares[F1], ROOK);
    // Castling with the a-rook also ends with the king on c1. Only the text tells the two apart,
    // so here the rook has to stay on a1.
    run_position(fen + "b1c1");  // an ordinary king step here
    EXPECT_EQ(board.squares[C1], KING);
    EXPECT_EQ(board.squares[A1], ROOK);
    EXPECT_EQ(board.squares[H1], ROOK);
    // The orthodox king-destination text is not castling in a Chess960 position.
    EXPECT_EQ(run_position("position fen 1k5r/8/8/8/8/8/8/R3K2R w HA - moves e1g1"), "info string illegal move e1g1\n");
    EXPECT_EQ(board.squares[E1], KING);
}

TEST(PositionCommand, Promotions) {
    run_position("position fen 1r2k3/P7/8/8/8/8/8/4K3 w - - moves a7a8q");
    EXPECT_EQ(board.squares[A8], QUEEN);
    run_position("position fen 1r2k3/P7/8/8/8/8/8/4K3 w - - moves a7b8n");
    EXPECT_EQ(board.squares[B8], KNIGHT);
    // The captured rook was Black's only one, so its bitboard must be empty.
    EXPECT_EQ(board.piece_bb[ROOK + BLACK_PIECE], 0u);
    EXPECT_EQ(keys_from_scratch(), current_keys());
}

TEST(PositionCommand, MoveListMarkers) {
    // The first "moves" starts the list; the second is a bad move word.
    EXPECT_EQ(run_position(START + "e2e4 moves e7e5"), "info string illegal move moves\n");
    // The key is that of the position after e2e4 alone, so the good move stays played and e7e5
    // after the bad word is not reached.
    EXPECT_EQ(board.key, 0x823c9b50fd114196ULL);
    run_position("position startpos MOVES e2e4");
    EXPECT_EQ(board.key, 0x823c9b50fd114196ULL);
    // "MOVES" counts only when "moves" does not occur.
    run_position("position startpos MOVES e2e4 moves d2d4");
    // The list starts at the lower-case marker although it comes later, so d2d4 is played and e2e4
    // before it is skipped.
    EXPECT_EQ(board.squares[D4], PAWN);
    EXPECT_EQ(board.squares[E2], PAWN);
}

// The FEN ends at "moves" however few of its fields it gives: "moves" read as
// the side field would make the second case Black to move, its king in check.
TEST(PositionCommand, ShortFenDoesNotEatTheMoves) {
    struct Case {
        const char* line;
        int king_square;
        uint8_t king;
    };
    const Case cases[] = {
        {"position fen 8/8/8/8/8/8/8/K6k moves a1a2", A2, KING},
        {"position fen k7/8/8/8/8/8/8/R6K moves a8b8", B8, make_piece(BLACK, KING)},
    };
    for (const Case& c : cases) {
        run_position("position startpos");
        EXPECT_EQ(run_position(c.line), "") << c.line;
        EXPECT_EQ(board.squares[c.king_square], c.king) << c.line;
        EXPECT_EQ(game_history_count, 1) << c.line;
    }
}

TEST(PositionCommand, RejectedWordsKeepThePositionAfterTheLastGoodMove) {
    // Each word is tried with White to move after e2e4 e7e5. The promotion letter on d2d4 makes an
    // otherwise good move bad, and upper-case squares are not accepted.
    const char* rejected[] = {
        "e3e4",   // from an empty square
        "a1a2",   // onto an own piece
        "e1f1",   // blocked king step
        "e1g1",   // castling through pieces
        "0000",   "a9a1", "i2i4", "e2",    "e2e4e", "e7e5",  // the other side's pawn
        "E2E4",   "d2d4Q", "d2d4q", "d2d5",  "g1g3",  "e2e4 ",
    };
    for (const char* word : rejected) {
        // The d2d4 at the end would be legal, so finding the pawn still on d2 shows that nothing
        // after a rejected word is played.
        const std::string printed = run_position(START + "e2e4 e7e5 " + word + " d2d4");
        // Spaces only separate words, so "e2e4 " is reported without its space. It is refused
        // because e2 is already empty.
        std::string expected_word = word;
        while (!expected_word.empty() && expected_word.back() == ' ') expected_word.pop_back();
        if (expected_word == "e2e4") {  // a repeated good word is just illegal now
            EXPECT_EQ(printed, "info string illegal move e2e4\n");
        } else {
            EXPECT_EQ(printed, "info string illegal move " + expected_word + "\n") << word;
        }
        EXPECT_EQ(game_history_count, 2) << word;
        EXPECT_EQ(board.side_to_move, WHITE) << word;
        EXPECT_EQ(board.squares[E4], PAWN) << word;
        EXPECT_EQ(board.squares[E5], PAWN + BLACK_PIECE) << word;
        EXPECT_EQ(board.squares[D2], PAWN) << word;
        EXPECT_EQ(board_inconsistency(), "") << word;
    }
}

TEST(PositionCommand, PawnToTheLastRankNeedsItsLetter) {
    // A missing letter is not taken to mean a queen; the move is refused and the pawn stays on a7.
    EXPECT_EQ(run_position("position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8"), "info string illegal move a7a8\n");
    EXPECT_EQ(board.squares[A7], PAWN);
    EXPECT_EQ(run_position("position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves e1e2 e8e7 a7a8r"), "");
    EXPECT_EQ(board.squares[A8], ROOK);
}

TEST(PositionCommand, IllegalButGeneratedMovesAreRefused) {
    // A king step onto a covered square and an en passant that exposes the king.
    EXPECT_EQ(run_position("position fen 4k3/8/8/8/8/8/3r4/4K3 w - - moves e1e2"), "info string illegal move e1e2\n");
    EXPECT_EQ(board.squares[E1], KING);
    // First the same capture where it is legal: Black's king is on h8, away from the fourth rank.
    EXPECT_EQ(run_position("position fen 7k/8/8/8/1pP4r/8/8/K7 b - c3 moves b4c3"), "");
    EXPECT_EQ(board.squares[C3], PAWN + BLACK_PIECE);
    // Now the black king on a4 and the white rook on h4 share the rank with both pawns. Capturing
    // en passant removes the pawns from b4 and c4 together, which opens the rank to the rook.
    EXPECT_EQ(run_position("position fen 8/8/8/8/kpP4R/8/8/K7 b - c3 moves b4c3"), "info string illegal move b4c3\n");
}

TEST(PositionCommand, GameHistoryKeepsRoomForTheSearch) {
    std::string line = START;
    // Four knight moves return to the same position, so 250 rounds give 1000 legal moves, more
    // than the history will take.
    for (int i = 0; i < 250; ++i) line += "g1f3 g8f6 f3g1 f6g8 ";
    const std::string printed = run_position(line);
    EXPECT_EQ(printed.rfind("info string ", 0), 0u) << printed;
    // The first newline is also the last character, so running out of room is reported once and
    // not for each move left over.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
    // The last index in use stays 128 below the last one in the array, which leaves that many
    // entries for positions reached in the search.
    EXPECT_EQ(game_history_count, GAME_HISTORY_SIZE - 1 - 128);
    EXPECT_EQ(board_inconsistency(), "");
}

}  // namespace
