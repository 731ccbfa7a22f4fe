/*
 * Generates moves as pointers into the shared move database: bitboards give the target squares,
 * and the lookup base plus the captured type gives the record. The public functions turn the side
 * to move into a template argument, and the pawn and piece helpers then append to one output
 * pointer that travels through them. King safety is mostly left open here, so a list may hold
 * moves that expose the king. The pinned mask is stored with the list because make_move needs it
 * to refuse those moves.
 */
#include "board/movegen.h"

#include "board/bit_loops.h"
#include "board/castling.h"
#include "board/geometry.h"
#include "board/pawn_steps.h"

namespace {

// Gives the base of a group, which is null where no group starts, so callers may ask only for
// steps the piece can really make.
inline Move* record_for(int from, int to, int piece) { return move_lookup[from][to][piece]; }

// Dropping the colour bit leaves the offset into a group: 3 for a rook of either colour, 0 for an
// empty square.
inline int captured_type(const Board& position, int square) { return position.squares[square] & 7; }

// Own pieces that stand alone between the king and one of these sliders.
uint64_t pins_along(const Board& position, uint64_t sliders, int king, uint64_t own) {
    uint64_t mask = 0;
    while (sliders) {
        int slider = pop_lowest_square(sliders);
        uint64_t blockers = squares_between[king][slider] & position.occupied;
        // Clearing the lowest bit leaves 0 only if there was a single blocker. Two blockers do not
        // count as a pin, although en passant can remove both at once, which is why make_move
        // tests that move whatever the mask says. An enemy blocker is dropped by `own`.
        if (blockers && !(blockers & (blockers - 1))) mask |= blockers & own;
    }
    return mask;
}

// Appends the pawn captures onto `targets` (one diagonal step STEP away from
// their pawns), promotions last; `all_promotions` false keeps only the queen.
template <int SIDE, int STEP>
Move** append_pawn_captures(const Board& position, uint64_t targets, uint64_t last_rank,
                            bool all_promotions, Move** out) {
    constexpr int PAWN_CODE = SIDE * BLACK_PIECE + PAWN;
    uint64_t promotions = targets & last_rank;
    targets &= ~last_rank;
    // An en passant target is empty, so its captured type is 0 and the base itself, the en passant
    // record, is taken.
    while (targets) {
        int to = pop_lowest_square(targets);
        *out++ = record_for(to - STEP, to, PAWN_CODE) + captured_type(position, to);
    }
    while (promotions) {
        int to = pop_lowest_square(promotions);
        // Each victim type owns four records: capturing a rook starts at 4 x 3 = 12, and the queen
        // promotion is 15.
        Move* base = record_for(to - STEP, to, PAWN_CODE) + 4 * captured_type(position, to);
        if (all_promotions) {
            *out++ = base;
            *out++ = base + 1;
            *out++ = base + 2;
        }
        *out++ = base + 3;
    }
    return out;
}

// Piece moves of the non-pawn pieces onto `allowed`, in generation order:
// unpinned knights, the king, rooks, bishops, queens (rook lines first).
template <int SIDE>
Move** append_piece_moves(const Board& position, uint64_t pinned, uint64_t allowed, Move** out) {
    constexpr int BASE = SIDE * BLACK_PIECE;
    const uint64_t* own = position.side_pieces[SIDE];
    const uint64_t occupied = position.occupied;

    // Captures `out` by reference, so each call goes on where the one before stopped.
    auto append_targets = [&](int from, uint64_t targets, int piece) {
        while (targets) {
            int to = pop_lowest_square(targets);
            *out++ = record_for(from, to, piece) + captured_type(position, to);
        }
    };

    // A knight's jump always leaves the pin line, so pinned knights have no legal move. Other
    // pinned pieces may slide along the line and stay in the list.
    uint64_t knights = own[KNIGHT] & ~pinned;
    while (knights) {
        int from = pop_lowest_square(knights);
        append_targets(from, knight_attacks[from] & allowed, BASE + KNIGHT);
    }
    int king = position.king_square[SIDE];
    // Attacked target squares are not filtered out; outside check, make_move refuses them.
    append_targets(king, king_attacks[king] & allowed, BASE + KING);
    uint64_t rooks = own[ROOK];
    while (rooks) {
        int from = pop_lowest_square(rooks);
        append_targets(from, rook_attacks(from, occupied) & allowed, BASE + ROOK);
    }
    uint64_t bishops = own[BISHOP];
    while (bishops) {
        int from = pop_lowest_square(bishops);
        append_targets(from, bishop_attacks(from, occupied) & allowed, BASE + BISHOP);
    }
    uint64_t queens = own[QUEEN];
    while (queens) {
        int from = pop_lowest_square(queens);
        append_targets(from, rook_attacks(from, occupied) & allowed, BASE + QUEEN);
        append_targets(from, bishop_attacks(from, occupied) & allowed, BASE + QUEEN);
    }
    return out;
}

// Lists quiet moves and captures together. Nothing here restricts the moves to those that answer a
// check.
template <int SIDE>
void generate_all(const Board& position, MoveList& list) {
    using Steps = PawnSteps<SIDE>;
    constexpr int PAWN_CODE = SIDE * BLACK_PIECE + PAWN;
    Move** out = list.moves;
    uint64_t pinned = find_pinned_pieces(position);
    list.pinned = pinned;

    // The rule number is at once the bit in castling_rights and the record index: 0 and 1 for
    // White, 2 and 3 for Black. Only the right, the empty squares and the absence of check are
    // tested here, not attacks on the king's way.
    if (position.castling_rights && !position.checkers_count) {
        for (int rule = 2 * SIDE; rule <= 2 * SIDE + 1; ++rule) {
            if ((position.castling_rights >> rule & 1) &&
                !(castle_rules[rule].empty_squares & position.occupied))
                *out++ = &move_database[rule];
        }
    }

    const uint64_t pawns = position.side_pieces[SIDE][PAWN];
    const uint64_t empty = ~position.occupied;
    const uint64_t last_rank = relative_rank_masks[SIDE][7];
    const uint64_t single = Steps::forward(pawns) & empty;
    uint64_t promotions = single & last_rank;
    uint64_t pushes = single & ~last_rank;
    // Starts from single pushes that reached the third rank, so the square jumped over is already
    // known to be empty and only the second one needs testing.
    uint64_t doubles = Steps::forward(pushes & relative_rank_masks[SIDE][2]) & empty;
    while (pushes) {
        int to = pop_lowest_square(pushes);
        *out++ = record_for(to - Steps::PUSH, to, PAWN_CODE);
    }
    while (doubles) {
        int to = pop_lowest_square(doubles);
        *out++ = record_for(to - 2 * Steps::PUSH, to, PAWN_CODE);
    }
    while (promotions) {
        int to = pop_lowest_square(promotions);
        Move* base = record_for(to - Steps::PUSH, to, PAWN_CODE);
        *out++ = base;
        *out++ = base + 1;
        *out++ = base + 2;
        *out++ = base + 3;
    }
    // Adding the en passant bit lets the ordinary capture code find that move too. It is for pawns
    // only: to any other piece the square is just empty.
    const uint64_t victims = position.occupied_by[SIDE ^ 1] | position.en_passant;
    out = append_pawn_captures<SIDE, Steps::LEFT>(position, Steps::forward_left(pawns) & victims,
                                                  last_rank, true, out);
    out = append_pawn_captures<SIDE, Steps::RIGHT>(position, Steps::forward_right(pawns) & victims,
                                                   last_rank, true, out);

    out = append_piece_moves<SIDE>(position, pinned, ~position.occupied_by[SIDE], out);
    finish_generated_list(list, out);
}

// Besides captures this adds quiet promotions, and in both only the queen, to keep the list short.
template <int SIDE>
void generate_capture_list(const Board& position, MoveList& list) {
    using Steps = PawnSteps<SIDE>;
    constexpr int PAWN_CODE = SIDE * BLACK_PIECE + PAWN;
    Move** out = list.moves;
    uint64_t pinned = find_pinned_pieces(position);
    list.pinned = pinned;

    const uint64_t pawns = position.side_pieces[SIDE][PAWN];
    const uint64_t last_rank = relative_rank_masks[SIDE][7];
    uint64_t promotions = Steps::forward(pawns) & ~position.occupied & last_rank;
    while (promotions) {
        int to = pop_lowest_square(promotions);
        *out++ = record_for(to - Steps::PUSH, to, PAWN_CODE) + 3;
    }
    const uint64_t enemy = position.occupied_by[SIDE ^ 1];
    const uint64_t victims = enemy | position.en_passant;
    out = append_pawn_captures<SIDE, Steps::LEFT>(position, Steps::forward_left(pawns) & victims,
                                                  last_rank, false, out);
    out = append_pawn_captures<SIDE, Steps::RIGHT>(position, Steps::forward_right(pawns) & victims,
                                                   last_rank, false, out);

    // Passes `enemy` and not `victims`, or a piece moving to the en passant square would be listed
    // as a quiet move.
    out = append_piece_moves<SIDE>(position, pinned, enemy, out);
    finish_generated_list(list, out);
}

}  // namespace

// The ray masks take no occupancy, so they pick sliders that are aligned with the king however
// many pieces stand between; pins_along then counts the blockers. A queen is looked for on both
// kinds of line.
uint64_t find_pinned_pieces(const Board& position) {
    const int side = position.side_to_move;
    const uint64_t* enemy = position.side_pieces[side ^ 1];
    const int king = position.king_square[side];
    const uint64_t own = position.occupied_by[side];
    return pins_along(position, bishop_rays[king] & (enemy[BISHOP] | enemy[QUEEN]), king, own) |
           pins_along(position, rook_rays[king] & (enemy[ROOK] | enemy[QUEEN]), king, own);
}

// Always reads the global board, whereas generate_captures works on the position it is given.
void generate_moves(MoveList& list) {
    if (board.side_to_move == WHITE)
        generate_all<WHITE>(board, list);
    else
        generate_all<BLACK>(board, list);
}

void generate_captures(const Board& position, MoveList& list) {
    if (position.side_to_move == WHITE)
        generate_capture_list<WHITE>(position, list);
    else
        generate_capture_list<BLACK>(position, list);
}
