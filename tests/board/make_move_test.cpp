// Making and taking back moves: every field restored, keys and check state
// kept exactly, the legality test of make_move, and null moves.
#include "position_test_support.h"

#include "board/castling.h"
#include "board/make_move.h"
#include "board/perft.h"
#include "search/draw_rules.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Walks the legal tree to `depth`, checking after every make that the board
// agrees with itself and after every take-back (and refusal) that it is bit
// for bit as before. Returns the first fault, or "".
// The capture list is the full list without its quiet moves and
// under-promotions, in the same order.
bool captures_match(const MoveList& all) {
    MoveList captures{};
    generate_captures(board, captures);
    int n = 0;
    for (int i = 0; i < all.count; ++i) {
        const Move* move = all.moves[i];
        // Kept are captures that do not promote, captures that promote to a queen, and quiet
        // promotions to a queen.
        const bool wanted = (move->captured && (!move->promotion || piece_type(move->promotion) == QUEEN)) ||
                            (move->kind == MOVE_PROMOTION && piece_type(move->promotion) == QUEEN);
        if (!wanted) continue;
        // Moves are compared by address, which works because both lists point into the same move
        // table. The count is tested first so that a short capture list is not read past its end.
        if (n >= captures.count || captures.moves[n] != move) return false;
        ++n;
    }
    // Reaching the end of both lists rules out surplus captures.
    return n == captures.count && captures.pinned == all.pinned;
}

// Makes and takes back the generated moves recursively, with path naming the line played so far
// for the fault message. On a fault it returns at once and leaves the moves on the board, so the
// caller has to set up a new position before the next walk.
std::string walk_tree(int depth, std::string& path) {
    MoveList list = generate_for_position();
    if (!board.checkers_count && !captures_match(list)) return path + ": capture list differs";
    // Counted before the loop, while the board still holds the position the list was generated
    // for.
    const uint64_t counted = perft(1);
    uint64_t accepted = 0;
    for (int i = 0; i < list.count; ++i) {
        const PositionSnapshot before = snapshot();
        // The record belongs to this one move and must live until its unmake_move, across the
        // whole recursion below it.
        UndoRecord undo;
        const std::string text = move_to_text(list.moves[i]);
        // The pinned mask comes from the same generation as the move; a mask from another position
        // would make the legality test wrong.
        const int made = make_move(board, list.pinned, list.moves[i], undo);
        if (!made) {
            if (!(snapshot() == before)) return path + text + ": refused move changed the board";
            continue;
        }
        ++accepted;
        path += text + " ";
        // Checked before going deeper, so a fault is reported at the move that caused it.
        std::string fault = board_inconsistency();
        if (!fault.empty()) return path + ": " + fault;
        if (depth > 1) {
            fault = walk_tree(depth - 1, path);
            if (!fault.empty()) return fault;
        }
        unmake_move(undo);
        // Removes the move's text and the space after it, for example five characters for "e2e4 ".
        path.resize(path.size() - text.size() - 1);
        if (!(snapshot() == before)) return path + text + ": take-back did not restore the board";
    }
    // The bulk count of the last ply must agree with making every move.
    if (counted != accepted) return path + ": perft(1) " + std::to_string(counted) + ", made " + std::to_string(accepted);
    return "";
}

std::vector<std::string> epd_positions(const char* file) {
    std::vector<std::string> fens;
    for (const std::string& line : test_data_lines(std::string("perft/") + file)) {
        if (line.empty()) continue;
        // The text before the first semicolon is the position; what follows it is dropped. A line
        // without a semicolon is used whole.
        fens.push_back(line.substr(0, line.find(';')));
    }
    return fens;
}

TEST(MakeMove, EveryEpdTreeRestoresTheBoard) {
    for (const char* file : {"perft-orthodox.epd", "perft-960.epd"}) {
        std::vector<std::string> fens = epd_positions(file);
        // Guards against an empty or truncated file, with which the loop below would pass without
        // testing much.
        ASSERT_GT(fens.size(), 50u) << file;
        for (size_t n = 0; n < fens.size(); ++n) {
            set_test_position(fens[n]);
            // The starting position is checked first, so that a fault in setting it up is not
            // blamed on a move.
            ASSERT_EQ(board_inconsistency(), "") << fens[n];
            std::string path;
            // Three plies for the first few positions of each file, two for the rest.
            EXPECT_EQ(walk_tree(n < 6 ? 3 : 2, path), "") << fens[n];
        }
    }
}

// Makes the generated move of that text with the list's own pinned mask.
int make_by_text(const std::string& text, UndoRecord& undo) {
    MoveList list = generate_for_position();
    Move* move = find_generated(list, text);
    EXPECT_NE(move, nullptr) << "not generated: " << text;
    // -1 matches neither expected result, so a move that was not generated fails the caller's
    // comparison too.
    return move ? make_move(board, list.pinned, move, undo) : -1;
}

// A generated move and the result expected from make_move: 1 if it is made, 0 if it is refused
// because it would leave the king attacked.
struct LegalityCase {
    const char* what;
    const char* fen;
    const char* move;
    int made;
};

// The first en passant case removes both b5 and c5 from the fifth rank in one move, so the rook on
// h5 suddenly sees the king on a5. Neither pawn is pinned on its own, which is why an ordinary pin
// test misses it.
const LegalityCase LEGALITY_CASES[] = {
    {"pinned bishop along its line", "7k/8/8/b7/8/8/3B4/4K3 w - -", "d2c3", 1},
    {"pinned bishop leaving its line", "7k/8/8/b7/8/8/3B4/4K3 w - -", "d2e3", 0},
    {"pinned bishop taking its pinner", "6k1/8/8/b7/8/2B5/8/4K3 w - -", "c3a5", 1},
    {"en passant leaving the king's rank open", "8/8/8/KPp4r/8/8/8/7k w - c6", "b5c6", 0},
    {"the same en passant from the king's other side", "8/8/8/r1pP2K1/8/8/8/7k w - c6", "d5c6", 0},
    {"castling through an attacked square", "4kr2/8/8/8/8/8/8/R3K2R w KQ -", "e1g1", 0},
    {"castling into an attacked square", "4k1r1/8/8/8/8/8/8/R3K2R w KQ -", "e1g1", 0},
    {"castling the other way", "4kr2/8/8/8/8/8/8/R3K2R w KQ -", "e1c1", 1},
    {"king onto a covered square", "4k3/8/8/8/8/8/3r4/4K3 w - -", "e1e2", 0},
    {"king taking a defended piece", "4k3/8/8/8/8/4p3/3r4/4K3 w - -", "e1d2", 0},
};

TEST(MakeMove, LegalityTestOutsideCheck) {
    for (const LegalityCase& c : LEGALITY_CASES) {
        set_test_position(c.fen);
        const PositionSnapshot before = snapshot();
        UndoRecord undo;
        EXPECT_EQ(make_by_text(c.move, undo), c.made) << c.what;
        if (!c.made) {
            EXPECT_EQ(snapshot(), before) << c.what << ": refused move changed the board";
        }
    }
}

// The king would go to c1 and the rook from b1 to d1. With b1 vacated, the rook on a1 attacks c1,
// so the king's target must be judged with the castling rook already gone.
TEST(MakeMove, Chess960CastlingWithAPinnedRookIsRefused) {
    // King d1, castling rook b1 pinned by the rook on a1; c1 is not attacked yet.
    set_test_position("7k/8/8/8/8/8/8/rR1K4 w B -");
    ASSERT_EQ(board.chess960, 1);
    MoveList list = generate_for_position();
    ASSERT_GT(list.count, 0);
    ASSERT_EQ(list.moves[0]->kind, MOVE_CASTLE);
    const PositionSnapshot before = snapshot();
    UndoRecord undo;
    EXPECT_EQ(make_move(board, list.pinned, list.moves[0], undo), 0);
    EXPECT_EQ(snapshot(), before);
}

TEST(MakeMove, InCheckEveryMoveIsMade) {
    set_test_position("4k3/8/8/8/8/8/8/r3K3 w - -");
    UndoRecord undo;
    // f1 lies on the checking rook's line, so this move is illegal and is still made. In check,
    // make_move leaves legality to the move generator, and callers may pass it only legal
    // evasions.
    EXPECT_EQ(make_move(board, 0, move_lookup[E1][F1][KING], undo), 1);
    EXPECT_EQ(board.king_square[WHITE], F1);
}

struct Chess960Castle {
    const char* fen;
    uint8_t king_to, rook_to;
};

// Covers castling in which king and rook swap squares or one of them stays put. Clearing and
// setting squares in the wrong order would wipe out a piece here.
TEST(MakeMove, Chess960CastlingArrangements) {
    const Chess960Castle cases[] = {
        {"4k3/8/8/8/8/8/8/5KR1 w G -", G1, F1},  // king f1, rook g1: they swap
        {"4k3/8/8/8/8/8/8/6KR w H -", G1, F1},   // the king stays
        {"4k3/8/8/8/8/8/8/3RK3 w D -", C1, D1},  // the rook stays
        {"4k3/8/8/8/8/8/8/RK6 w A -", C1, D1},   // king b1, rook a1
    };
    for (const Chess960Castle& c : cases) {
        set_test_position(c.fen);
        MoveList list = generate_for_position();
        ASSERT_GT(list.count, 0) << c.fen;
        ASSERT_EQ(list.moves[0]->kind, MOVE_CASTLE) << c.fen;
        const PositionSnapshot before = snapshot();
        UndoRecord undo;
        ASSERT_EQ(make_move(board, list.pinned, list.moves[0], undo), 1) << c.fen;
        // A white piece's code equals its bare type, so KING and ROOK can be compared directly.
        EXPECT_EQ(board.squares[c.king_to], KING) << c.fen;
        EXPECT_EQ(board.squares[c.rook_to], ROOK) << c.fen;
        // Two occupied squares show that neither piece was lost or doubled where the start and
        // target squares overlap.
        EXPECT_EQ(__builtin_popcountll(board.occupied_by[WHITE]), 2) << c.fen;
        EXPECT_EQ(board.castling_rights, 0) << c.fen;
        // The clock was 0 after loading, and castling counts as a reversible ply.
        EXPECT_EQ(board.halfmove_clock, 1) << c.fen;
        EXPECT_EQ(board_inconsistency(), "") << c.fen;
        unmake_move(undo);
        EXPECT_EQ(snapshot(), before) << c.fen;
    }
}

struct CheckCase {
    const char* what;
    const char* fen;
    const char* move;
    int checkers;
    uint8_t checker;
};

// Covers checks by the moved piece, by the castled rook and by pieces uncovered behind the move.
// In the en passant case both pawns leave the fifth rank, which opens it from h5 to b5. In the
// double check the recorded square is that of the rook on e1, not of the knight.
TEST(MakeMove, CheckStateAfterTheMove) {
    const CheckCase cases[] = {
        {"queen promotion checks along the rank", "k7/4P3/8/8/8/8/8/K7 w - -", "e7e8q", 1, E8},
        {"knight promotion checks", "8/4P3/3k4/8/8/8/8/K7 w - -", "e7e8n", 1, E8},
        {"castling checks with the rook", "5k2/8/8/8/8/8/8/4K2R w K -", "e1g1", 1, F1},
        {"en passant uncovers the rank", "8/8/8/1k1pP2R/8/8/8/4K3 w - d6", "e5d6", 1, H5},
        {"knight move discovers the rook", "4k3/8/8/8/8/8/4N3/4R1K1 w - -", "e2d4", 1, E1},
        {"knight check and a discovered check", "4k3/8/8/8/4N3/8/8/4R1K1 w - -", "e4f6", 2, E1},
    };
    for (const CheckCase& c : cases) {
        set_test_position(c.fen);
        UndoRecord undo;
        ASSERT_EQ(make_by_text(c.move, undo), 1) << c.what;
        EXPECT_EQ(board.checkers_count, c.checkers) << c.what;
        if (c.checkers) {
            EXPECT_EQ(board.checker_square, c.checker) << c.what;
        }
        EXPECT_EQ(board_inconsistency(), "") << c.what;
    }
}

// The square is set after e2e4 only when an enemy pawn, here on d4, can take on e3. Otherwise
// positions that are really the same would get different keys and repetitions would be missed.
TEST(MakeMove, DoublePushSetsEnPassantOnlyWhenItCanBeTaken) {
    set_test_position("4k3/8/8/8/3p4/8/4P3/4K3 w - -");
    UndoRecord undo;
    ASSERT_EQ(make_by_text("e2e4", undo), 1);
    EXPECT_EQ(board.en_passant, square_bit(E3));
    EXPECT_EQ(board.key, keys_from_scratch().key);

    set_test_position("4k3/8/8/8/8/8/4P3/4K3 w - -");
    ASSERT_EQ(make_by_text("e2e4", undo), 1);
    EXPECT_EQ(board.en_passant, 0u);
    // Comparing with a key computed from scratch catches an en passant term that was added or left
    // behind by mistake.
    EXPECT_EQ(board.key, keys_from_scratch().key);
}

TEST(MakeMove, HalfmoveClock) {
    struct ClockCase {
        const char* move;
        int clock;
    };
    // From 7, castling, a knight move and a king move go on to 8; pawn moves and the rook's
    // capture on h8 reset the clock to 0.
    const ClockCase cases[] = {{"e1g1", 8}, {"b1c3", 8}, {"e1f1", 8}, {"a2a3", 0}, {"a2a4", 0}, {"h1h8", 0}};
    for (const ClockCase& c : cases) {
        set_test_position("r3k2r/8/8/8/8/8/P7/RN2K2R w KQkq -");
        // Set directly, because the FEN reader does not take the clock from the text.
        board.halfmove_clock = 7;
        UndoRecord undo;
        ASSERT_EQ(make_by_text(c.move, undo), 1) << c.move;
        EXPECT_EQ(board.halfmove_clock, c.clock) << c.move;
    }
}

TEST(MakeMove, HalfmoveClockStaysAtItsTopInsteadOfWrapping) {
    // Castling, a piece move, a king move and a null move each count a ply on.
    for (const char* move : {"e1g1", "b1c3", "e1f1", ""}) {
        set_test_position("r3k2r/8/8/8/8/8/P7/RN2K2R w KQkq -");
        // 255 is the largest value of an unsigned byte. Counting on would wrap to 0, and the draw
        // by the fifty-move rule would be lost.
        board.halfmove_clock = 255;
        UndoRecord undo;
        // The empty text stands for the null move, which has no text of its own.
        if (*move) {
            ASSERT_EQ(make_by_text(move, undo), 1) << move;
        } else {
            make_null_move(undo);
        }
        EXPECT_EQ(board.halfmove_clock, 255) << move;
        EXPECT_TRUE(is_draw_by_rule(board)) << move;
    }
}

TEST(MakeMove, CapturePromotionUpdatesTheMaterialKey) {
    set_test_position("1n5k/P7/8/8/8/8/8/K7 w - -");
    UndoRecord undo;
    ASSERT_EQ(make_by_text("a7b8r", undo), 1);
    // The pawn and the captured knight are gone, so a single rook is the only material left in the
    // key.
    EXPECT_EQ(board.material_key, material_key_term(ROOK, 1));
    EXPECT_EQ(board_inconsistency(), "");
}

TEST(MakeMove, NullMoveAndItsTakeBack) {
    set_test_position("4k3/8/8/8/3p4/8/4P3/4K3 w - -");
    UndoRecord first;
    ASSERT_EQ(make_by_text("e2e4", first), 1);
    // Confirms that there is an en passant square for the null move to clear.
    ASSERT_NE(board.en_passant, 0u);
    const PositionSnapshot before = snapshot();
    UndoRecord null_undo;
    make_null_move(null_undo);
    EXPECT_EQ(board.en_passant, 0u);
    // Black was to move after e2e4, so passing gives the move back to White.
    EXPECT_EQ(board.side_to_move, WHITE);
    EXPECT_EQ(board.halfmove_clock, before.halfmove_clock + 1);
    EXPECT_EQ(game_history_count, before.history_count + 1);
    EXPECT_EQ(board_inconsistency(), "");
    unmake_null_move(null_undo);
    // The snapshot was taken after e2e4, so the take-back must also bring back the en passant
    // square.
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
