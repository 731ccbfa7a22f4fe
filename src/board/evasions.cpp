/*
 * Lists the legal replies to a check as pointers into the shared move records, with the side to
 * move turned into a template argument. King steps come first, and a double check ends there.
 * Against a single checker, the other pieces may only capture it or land between it and the king.
 * Legality is settled during generation: pinned pieces are left out, and king steps and en passant
 * are tried on a temporarily changed board. The checker count, checker square and en-passant
 * square must therefore be current on entry.
 */
#include "board/evasions.h"

#include "board/bit_loops.h"
#include "board/geometry.h"

namespace {

// Gives the base of a run of records. Captures add the taken piece's type, and promotions add four
// times that type plus 0 to 3, so type 3 gives offsets 12 to 15.
inline Move* record_for(int from, int to, int piece) { return move_lookup[from][to][piece]; }

// Whether colour `by` attacks `square` with the board's current occupancy.
bool attacked_by(const Board& position, int square, int by) {
    // The leaper tests read only the piece sets and ignore `occupied`, so a trial capture must
    // also take the piece out of its set.
    const uint64_t* pieces = position.side_pieces[by];
    if (pawn_attackers[by][square] & pieces[PAWN]) return true;
    if (knight_attacks[square] & pieces[KNIGHT]) return true;
    if (king_attacks[square] & pieces[KING]) return true;
    const uint64_t occupied = position.occupied;
    if (bishop_attacks(square, occupied) & (pieces[BISHOP] | pieces[QUEEN])) return true;
    return rook_attacks(square, occupied) & (pieces[ROOK] | pieces[QUEEN]);
}

template <int SIDE>
void evasions_for(Board& position, MoveList& list) {
    constexpr int ENEMY = SIDE ^ 1;
    constexpr int BASE = SIDE * BLACK_PIECE;
    constexpr int PUSH = SIDE == WHITE ? 8 : -8;
    Move** out = list.moves;
    const int king = position.king_square[SIDE];
    const uint64_t own = position.occupied_by[SIDE];

    // With the king lifted, a slider sees through its square. Otherwise a step straight back along
    // the checking line would look sheltered by the king itself.
    position.occupied ^= square_bit(king);
    uint64_t steps = king_attacks[king] & ~own;
    while (steps) {
        int to = pop_lowest_square(steps);
        if (!attacked_by(position, to, ENEMY))
            *out++ = record_for(king, to, BASE + KING) + (position.squares[to] & 7);
    }
    position.occupied ^= square_bit(king);

    // No single capture or block answers two checkers, so the king steps are the whole list.
    if (position.checkers_count > 1) {
        finish_generated_list(list, out);
        return;
    }

    list.pinned = 0;
    const uint64_t pinned = find_pinned_pieces(position);
    list.pinned = pinned;
    const int checker = position.checker_square;
    const int checker_type = position.squares[checker] & 7;
    // A pinned piece cannot answer a single check: its pin line and the checking line meet only at
    // the king, so it reaches neither the checker nor a blocking square.
    const uint64_t free_pieces = ~pinned;
    const uint64_t* pieces = position.side_pieces[SIDE];

    // Pawn captures of the checker, promotions after the others.
    uint64_t capturers = pawn_attackers[SIDE][checker] & pieces[PAWN] & free_pieces;
    const uint64_t seventh = relative_rank_masks[SIDE][6];
    uint64_t promoting = capturers & seventh;
    capturers &= ~seventh;
    while (capturers) {
        int from = pop_lowest_square(capturers);
        *out++ = record_for(from, checker, BASE + PAWN) + checker_type;
    }
    while (promoting) {
        int from = pop_lowest_square(promoting);
        // A promotion capture has four records per captured type, hence the factor of 4.
        Move* base = record_for(from, checker, BASE + PAWN) + 4 * checker_type;
        for (int k = 0; k < 4; ++k) *out++ = base + k;
    }

    // En passant answers the check when it takes the checking pawn or lands between a
    // sliding checker and the king (a FEN can set up the latter). It counts only if
    // the king is safe with both pawns off their squares and the capturer on the target.
    const uint64_t between = squares_between[king][checker];
    if (position.en_passant) {
        const int target = std::countr_zero(position.en_passant);
        // The taken pawn stands one step behind the target: for White target 44 gives 36, for
        // Black target 20 gives 28.
        const int taken = target - PUSH;
        if ((checker_type == PAWN && taken == checker) || (between & position.en_passant)) {
            // Pinned pawns are not filtered out here, because the trial below tests the king's
            // safety directly.
            uint64_t takers = pawn_attackers[SIDE][target] & pieces[PAWN];
            uint64_t& enemy_pawns = position.side_pieces[ENEMY][PAWN];
            const uint64_t taken_bit = square_bit(taken);
            while (takers) {
                int from = pop_lowest_square(takers);
                // Flipping these three bits empties the origin and the taken square and fills the
                // target; the same flip afterwards undoes it.
                const uint64_t moved = square_bit(from) | taken_bit | position.en_passant;
                position.occupied ^= moved;
                // Without this a checking pawn would still count as an attacker after its capture.
                enemy_pawns ^= taken_bit;
                bool exposed = attacked_by(position, king, ENEMY);
                enemy_pawns ^= taken_bit;
                position.occupied ^= moved;
                if (!exposed) *out++ = record_for(from, target, BASE + PAWN);
            }
        }
    }

    if (between) {
        const uint64_t pawns = pieces[PAWN] & free_pieces;
        const uint64_t last_rank = relative_rank_masks[SIDE][7];
        // These pushes are not yet limited to `between`, since a double step may pass over a
        // square that does not block the check.
        const uint64_t single = (SIDE == WHITE ? pawns << 8 : pawns >> 8) & ~position.occupied;
        uint64_t pushes = single & between & ~last_rank;
        const uint64_t third = single & relative_rank_masks[SIDE][2];
        // No occupancy test is needed for the landing square, because the squares between a
        // checking slider and the king are empty.
        uint64_t doubles = (SIDE == WHITE ? third << 8 : third >> 8) & between;
        uint64_t promotions = single & between & last_rank;
        while (pushes) {
            int to = pop_lowest_square(pushes);
            *out++ = record_for(to - PUSH, to, BASE + PAWN);
        }
        while (doubles) {
            // The origin is two steps back: a white pawn landing on 28 came from 12.
            int to = pop_lowest_square(doubles);
            *out++ = record_for(to - 2 * PUSH, to, BASE + PAWN);
        }
        while (promotions) {
            int to = pop_lowest_square(promotions);
            Move* base = record_for(to - PUSH, to, BASE + PAWN);
            for (int k = 0; k < 4; ++k) *out++ = base + k;
        }
    }

    const uint64_t targets = between | square_bit(checker);
    const uint64_t occupied = position.occupied;
    auto append_targets = [&](int from, uint64_t set, int piece) {
        while (set) {
            // Targets hold just the checker and empty squares, so own pieces need no masking.
            int to = pop_lowest_square(set);
            *out++ = record_for(from, to, piece) + (position.squares[to] & 7);
        }
    };
    uint64_t knights = pieces[KNIGHT] & free_pieces;
    while (knights) {
        int from = pop_lowest_square(knights);
        append_targets(from, knight_attacks[from] & targets, BASE + KNIGHT);
    }
    uint64_t rooks = pieces[ROOK] & free_pieces;
    while (rooks) {
        int from = pop_lowest_square(rooks);
        append_targets(from, rook_attacks(from, occupied) & targets, BASE + ROOK);
    }
    uint64_t bishops = pieces[BISHOP] & free_pieces;
    while (bishops) {
        int from = pop_lowest_square(bishops);
        append_targets(from, bishop_attacks(from, occupied) & targets, BASE + BISHOP);
    }
    uint64_t queens = pieces[QUEEN] & free_pieces;
    while (queens) {
        int from = pop_lowest_square(queens);
        // The straight and diagonal sets never overlap, so two passes add no move twice.
        append_targets(from, rook_attacks(from, occupied) & targets, BASE + QUEEN);
        append_targets(from, bishop_attacks(from, occupied) & targets, BASE + QUEEN);
    }

    finish_generated_list(list, out);
}

}  // namespace

void generate_evasions(Board& position, MoveList& list) {
    if (position.side_to_move == WHITE)
        evasions_for<WHITE>(position, list);
    else
        evasions_for<BLACK>(position, list);
}

// Builds the full list in a local buffer and looks only at its count. The answer means checkmate
// only if the side to move is in check.
bool has_no_evasions(Board& position) {
    MoveList list;
    generate_evasions(position, list);
    return list.count <= 0;
}
