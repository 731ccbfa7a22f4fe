#include "board/attacks.h"

#include <gtest/gtest.h>

#include "board/fen.h"
#include "board_test_support.h"

namespace {

class AttackQueries : public testing::Test {
protected:
    void SetUp() override { ensure_engine_initialised(); }
    void set(const char* fen) { ASSERT_TRUE(set_position_from_fen(fen)) << fen; }
};

const Move& record(const char* from, const char* to, int captured_type = 0) {
    int f = square_named(from), t = square_named(to);
    return move_lookup[f][t][board.squares[f]][captured_type];
}

// Moves a piece on the board as make would for a quiet move or capture, enough
// for the check-state query.
void apply(const char* from, const char* to, int new_code = 0) {
    int f = square_named(from), t = square_named(to);
    int code = board.squares[f], captured = board.squares[t];
    if (captured) {
        board.piece_bb[captured] ^= square_bit(t);
        board.occupied_by[piece_colour(captured)] ^= square_bit(t);
    }
    int placed = new_code ? new_code : code;
    board.piece_bb[code] ^= square_bit(f);
    board.piece_bb[placed] ^= square_bit(t);
    board.occupied_by[piece_colour(code)] ^= square_bit(f) | square_bit(t);
    board.occupied = board.occupied_by[WHITE] | board.occupied_by[BLACK];
    board.squares[f] = 0;
    board.squares[t] = static_cast<uint8_t>(placed);
    board.side_to_move ^= 1;
}

TEST_F(AttackQueries, AttackerOrderAndCounts) {
    struct Case {
        const char* fen;
        const char* square;
        int side;
        const char* first;  // "" for none
        int count;
    } cases[] = {
        // A pawn and a rook on d5: the pawn is reported first.
        {"4k3/8/8/3p3R/2P5/8/8/4K3 w - -", "d5", WHITE, "c4", 2},
        // Bishop behind its own queen: only the queen attacks.
        {"4k3/8/8/8/8/2Q5/1B6/4K3 w - -", "e5", WHITE, "c3", 1},
        {"4k3/8/8/8/8/8/8/4K3 w - -", "d5", WHITE, "", 0},
        // Knight before king before sliders.
        {"4k3/8/8/8/8/1N6/1K6/8 w - -", "a1", WHITE, "b3", 2},
        {"4k3/8/8/8/8/8/1K6/R1Q5 w - -", "a1", WHITE, "b2", 2},
        {"4k3/8/8/8/8/8/2Q5/R3K3 b - -", "a4", WHITE, "c2", 2},
        // A black pawn attacks downwards.
        {"4k3/8/8/8/4p3/8/8/4K3 w - -", "d3", BLACK, "e4", 1},
    };
    for (const Case& c : cases) {
        set(c.fen);
        int s = square_named(c.square);
        uint8_t expected = c.first[0] ? static_cast<uint8_t>(square_named(c.first)) : NO_SQUARE;
        EXPECT_EQ(find_attacker(board, s, c.side), expected) << c.fen;
        EXPECT_EQ(count_attackers(board, s, c.side), c.count) << c.fen;
        EXPECT_EQ(is_square_attacked(board, s, c.side), c.count > 0) << c.fen;
    }
}

TEST_F(AttackQueries, CheckStateAfterMoves) {
    // Knight promotion that checks.
    set("8/1P2k3/8/8/8/8/8/4K3 w - -");
    apply("b7", "b8", KNIGHT);
    update_check_state(board, B7, B8, BLACK);
    EXPECT_EQ(board.checkers_count, 0);  // b8 knight does not reach e7
    set("3k4/1P6/8/8/8/8/8/4K3 w - -");
    apply("b7", "b8", KNIGHT);
    update_check_state(board, B7, B8, BLACK);
    EXPECT_EQ(board.checkers_count, 0);
    set("8/1P6/2k5/8/8/8/8/4K3 w - -");
    apply("b7", "b8", KNIGHT);
    update_check_state(board, B7, B8, BLACK);
    EXPECT_EQ(board.checkers_count, 1);
    EXPECT_EQ(board.checker_square, B8);

    // Knight checks and uncovers the rook: double check, the slider reported.
    set("4k3/8/8/8/4N3/8/8/4R1K1 w - -");
    apply("e4", "f6");
    update_check_state(board, E4, F6, BLACK);
    EXPECT_EQ(board.checkers_count, 2);
    EXPECT_EQ(board.checker_square, E1);

    // A rook moving away along the line still checks, once (set up with black
    // to move, as no legal position lets white move it so).
    set("4k3/8/8/8/4R3/8/8/6K1 b - -");
    apply("e4", "e2");
    update_check_state(board, E4, E2, BLACK);
    EXPECT_EQ(board.checkers_count, 1);
    EXPECT_EQ(board.checker_square, E2);

    // A bishop uncovered on the diagonal.
    set("7k/8/8/8/3P4/8/1B6/4K3 w - -");
    apply("d4", "d5");
    update_check_state(board, D4, D5, BLACK);
    EXPECT_EQ(board.checkers_count, 1);
    EXPECT_EQ(board.checker_square, B2);

    // Castling: the rook's destination checks.
    set("5k2/8/8/8/8/8/8/4K2R w K -");
    board.checker_square = NO_SQUARE;
    apply("h1", "f1");
    board.side_to_move ^= 1;
    apply("e1", "g1");
    update_check_state(board, E1, F1, BLACK);
    EXPECT_EQ(board.checkers_count, 1);
    EXPECT_EQ(board.checker_square, F1);

    // No check leaves checker_square as it was.
    set("4k3/8/8/8/8/8/8/R3K3 w - -");
    board.checker_square = 42;
    apply("a1", "a2");
    update_check_state(board, A1, A2, BLACK);
    EXPECT_EQ(board.checkers_count, 0);
    EXPECT_EQ(board.checker_square, 42);
}

TEST_F(AttackQueries, MovesExposingTheKing) {
    struct Case {
        const char* fen;
        const char *from, *to;
        int captured_type;
        int exposed;
    } cases[] = {
        // Bishop pinned on the diagonal: along it and capturing the pinner is fine.
        {"4k3/8/8/8/8/2b5/3B4/4K3 w - -", "d2", "c3", BISHOP, 0},
        {"4k3/8/8/8/1b6/8/3B4/4K3 w - -", "d2", "c3", 0, 0},
        {"4k3/8/8/8/1b6/8/3B4/4K3 w - -", "d2", "e3", 0, 1},
        // Rook pinned on the file leaves it.
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - -", "e2", "d2", 0, 1},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - -", "e2", "e8", ROOK, 0},
        // A pinned piece behind another piece is not pinned.
        {"4r1k1/8/8/8/4N3/8/4R3/4K3 w - -", "e2", "d2", 0, 0},
        // En passant with king, both pawns and a rook on one rank, either side.
        {"4k3/8/8/K2pP2r/8/8/8/8 w - d6", "e5", "d6", 0, 1},
        {"4k3/8/8/r2pP2K/8/8/8/8 w - d6", "e5", "d6", 0, 1},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5", "d6", 0, 0},
        // King steps: into an attack and away from it.
        {"4k3/8/8/8/8/8/5r2/4K3 w - -", "e1", "d1", 0, 0},
        {"4k3/8/8/8/8/8/3r4/4K3 w - -", "e1", "f1", 0, 0},
        {"4k3/8/8/8/8/8/8/3RK3 b - -", "e8", "d8", 0, 1},
        {"4k3/8/8/8/8/8/8/3RK3 b - -", "e8", "f8", 0, 0},
    };
    for (const Case& c : cases) {
        set(c.fen);
        uint64_t occupied = board.occupied;
        const Move& m = c.captured_type == 0 && board.squares[square_named(c.to)] == 0 &&
                                piece_type(board.squares[square_named(c.from)]) == PAWN &&
                                square_file(square_named(c.from)) != square_named(c.to) % 8
                            ? *move_lookup[square_named(c.from)][square_named(c.to)][board.squares[square_named(c.from)]]
                            : record(c.from, c.to, c.captured_type);
        EXPECT_EQ(move_exposes_king(m), c.exposed) << c.fen << " " << c.from << c.to;
        EXPECT_EQ(board.occupied, occupied);
    }
    set("4k3/8/8/8/8/8/3r4/4K3 w - -");
    EXPECT_EQ(move_exposes_king(record("e1", "e2")), 1);
    EXPECT_EQ(move_exposes_king(record("e1", "f2")), 1);
    EXPECT_EQ(move_exposes_king(record("e1", "f1")), 0);
}

TEST_F(AttackQueries, CastlingThroughAttack) {
    set("4k3/8/8/8/8/8/6r1/4K2R w K -");
    EXPECT_EQ(move_exposes_king(move_database[0]), 1);
    set("4k3/8/8/8/8/8/7r/4K2R w K -");
    EXPECT_EQ(move_exposes_king(move_database[0]), 0);
    // Chess960: king already on g1, nothing to cross.
    set("4k3/8/8/8/8/8/8/6KR w H -");
    EXPECT_EQ(move_database[0].from, G1);
    EXPECT_EQ(move_exposes_king(move_database[0]), 0);
}

}  // namespace
