/*
 * Answers two questions about a move: whether it is legal on the global board, and whether the
 * exchange it starts on its target square avoids losing material. Legality is settled by
 * generating the moves and trying the match on the board. The exchange is only calculated, on
 * local copies of the attacker and occupancy sets, so the position stays unchanged.
 */
#include "board/legality.h"

#include "board/bit_loops.h"
#include "board/evasions.h"
#include "board/geometry.h"
#include "board/make_move.h"
#include "board/movegen.h"

namespace {

constexpr int EXCHANGE_ORDER[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};

// Every piece of `colour` that reaches `target` on an empty board.
uint64_t attackers_of(const Board& position, int target, int colour) {
    const uint64_t* pieces = position.side_pieces[colour];
    // Blockers are ignored here and tested in take_least_valuable, so sliders lined up behind
    // other pieces are already included.
    return (pawn_attackers[colour][target] & pieces[PAWN]) | (knight_attacks[target] & pieces[KNIGHT]) |
           (king_attacks[target] & pieces[KING]) |
           (bishop_rays[target] & (pieces[BISHOP] | pieces[QUEEN])) |
           (rook_rays[target] & (pieces[ROOK] | pieces[QUEEN]));
}

// Takes colour's least valuable attacker that can reach `target` through
// `occupancy` out of `attackers`; returns its value, 0 when none can.
int take_least_valuable(const Board& position, int colour, int target, uint64_t& attackers,
                        uint64_t& occupancy) {
    for (int type : EXCHANGE_ORDER) {
        uint64_t candidates = attackers & position.side_pieces[colour][type];
        const bool slides = type == BISHOP || type == ROOK || type == QUEEN;
        while (candidates) {
            int square = pop_lowest_square(candidates);
            // A blocked slider stays in `attackers` and can join later, once the piece in front
            // has captured and left `occupancy`.
            if (slides && (squares_between[square][target] & occupancy)) continue;
            attackers ^= square_bit(square);
            if (type != KNIGHT && type != KING) occupancy &= ~square_bit(square);
            return capture_values[type];
        }
    }
    return 0;
}

}  // namespace

int is_legal_move(const Move* move) {
    MoveList list;
    if (board.checkers_count)
        generate_evasions(board, list);
    else
        generate_moves(list);
    for (int i = list.count - 1; i >= 0; --i) {
        // Compares addresses, so the caller must pass the same move record that the generators
        // list.
        if (list.moves[i] != move) continue;
        UndoRecord undo;
        if (!make_move(board, list.pinned, list.moves[i], undo)) return 0;
        unmake_move(undo);
        return 1;
    }
    return 0;
}

int see_not_losing(const Board& position, const Move* move) {
    const int victim = capture_values[move->captured];
    int on_target = capture_values[move->piece];
    // Even if the moved piece is lost for nothing, the victim has paid for it.
    if (victim - on_target >= 0) return 1;

    const int mover = move->piece >> 3;
    const int opponent = mover ^ 1;
    const int target = move->to;
    if ((pawn_attackers[opponent][target] & position.side_pieces[opponent][PAWN]) && victim - on_target < -100)
        return 0;

    uint64_t ours = attackers_of(position, target, mover) & ~square_bit(move->from);
    uint64_t theirs = attackers_of(position, target, opponent);
    // Lifting the mover opens the lines behind it.
    uint64_t occupancy = position.occupied & ~square_bit(move->from);
    int balance = victim;
    for (;;) {
        const int recapturer = take_least_valuable(position, opponent, target, theirs, occupancy);
        if (!recapturer) return 1;
        // Counts the recapturer as already won back, the best case for the mover; a negative
        // balance is therefore final. If values were 500 for the mover, 300 for victim and
        // recapturer and 100 for the next attacker, the balance would be 300 + 300 - 500 = 100,
        // and 100 - 100 >= 0 returns 1.
        balance += recapturer - on_target;
        if (balance < 0) return 0;
        if (!ours) return 0;
        const int ours_next = take_least_valuable(position, mover, target, ours, occupancy);
        if (!ours_next) return 0;
        if (balance - ours_next >= 0) return 1;
        on_target = ours_next;
    }
}
