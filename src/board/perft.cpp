/*
 * Counts the leaves of the legal move tree on the global board, and can mirror that board with the
 * colours swapped. Upper plies list candidates, make each one, recurse and unmake; the last ply
 * only counts, from the evasion list in check and from bitboard sets otherwise. The set count is a
 * template over the colour and the bit counter, and a flag picks between its compiled copies at
 * run time. Because the position is shared state, each move that was made must be unmade before
 * the next sibling is tried.
 */
#include "board/perft.h"

#include "board/attacks.h"
#include "board/bit_loops.h"
#include "board/castling.h"
#include "board/evasions.h"
#include "board/geometry.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/pawn_steps.h"
#include "platform/os_layer.h"

#include <bit>
#include <cstdio>

namespace {

// Fills the list for the side to move. Outside check the moves are only pseudo-legal, so the
// caller must pass them through make_move with list.pinned and skip those it refuses.
void generate_legal_candidates(MoveList& list) {
    if (board.checkers_count)
        generate_evasions(board, list);
    else
        generate_moves(list);
}

// Where a piece pinned on the line from the king through `from` may still go:
// along that line (its own attacks end at the pinner).
inline uint64_t pin_line(int king, int from) { return squares_between[king][from] | ray_beyond[king][from]; }

// The legal moves of the side to move outside check, counted without making
// them or listing them: the moves make_move would accept from generate_moves.
// Only castling, en passant, king moves and pinned pieces need a closer look.
template <int SIDE, typename BitCount>
[[gnu::always_inline]] inline uint64_t count_legal_moves_outside_check(BitCount count_bits) {
    using Steps = PawnSteps<SIDE>;
    constexpr int ENEMY = SIDE ^ 1;
    // 5 for a white pawn, 13 for a black one: the piece index that move_lookup expects.
    constexpr int PAWN_CODE = SIDE * BLACK_PIECE + PAWN;
    const Board& b = board;
    const int king = b.king_square[SIDE];
    const uint64_t pinned = find_pinned_pieces(b);
    const uint64_t not_own = ~b.occupied_by[SIDE];
    const uint64_t occupied = b.occupied;
    const uint64_t empty = ~occupied;
    const uint64_t enemy = b.occupied_by[ENEMY];
    const uint64_t last = relative_rank_masks[SIDE][7];
    // A single step that lands here began on the pawn's starting rank, so it may go on to a double
    // step.
    const uint64_t third = relative_rank_masks[SIDE][2];
    const uint64_t* pieces = b.side_pieces[SIDE];
    uint64_t count = 0;

    if (b.castling_rights) {
        // Rules 0 and 1 are White's, 2 and 3 Black's, in the order of the castling bits: rule 2
        // tests bit value 4, CASTLE_BLACK_SHORT.
        for (int rule = 2 * SIDE; rule <= 2 * SIDE + 1; ++rule) {
            const CastleRule& castle = castle_rules[rule];
            if (!(b.castling_rights >> rule & 1) || (castle.empty_squares & occupied)) continue;
            // In Chess960 the castling rook may be what shields its king along the back rank;
            // moving it away would open that line.
            if (b.chess960 && (castle.rook_from_to & pinned)) continue;
            count += !move_exposes_king(move_database[rule]);
        }
    }

    // A promotion counts four times, once per piece.
    auto with_promotions = [last, count_bits](uint64_t targets) {
        // With three targets of which one is on the last rank, this gives 2 + 4 * 1 = 6.
        return count_bits(targets & ~last) + 4 * count_bits(targets & last);
    };
    const uint64_t free_pawns = pieces[PAWN] & ~pinned;
    const uint64_t single = Steps::forward(free_pawns) & empty;
    count += with_promotions(single) + count_bits(Steps::forward(single & third) & empty);
    // The two capture directions are counted apart because two pawns may take on the same square,
    // which a union would count once. Within one direction each target belongs to exactly one
    // pawn.
    count += with_promotions(Steps::forward_left(free_pawns) & enemy);
    count += with_promotions(Steps::forward_right(free_pawns) & enemy);
    for (uint64_t pinned_pawns = pieces[PAWN] & pinned; pinned_pawns;) {
        const int from = pop_lowest_square(pinned_pawns);
        const uint64_t line = pin_line(king, from);
        const uint64_t pawn = square_bit(from);
        const uint64_t step = Steps::forward(pawn) & empty;
        // The first step of a double step need not be masked: a file either is the pin line, and
        // then holds both squares, or meets it only at the pawn's own square.
        count += with_promotions(step & line) + count_bits(Steps::forward(step & third) & empty & line);
        // One pawn's two capture squares always differ, so here a union loses nothing.
        count += with_promotions((Steps::forward_left(pawn) | Steps::forward_right(pawn)) & enemy & line);
    }
    // En passant removes two pawns from one rank at once, which can open a line that the pinned
    // set does not show. So each taker, pinned or not, gets the full exposure test.
    if (b.en_passant) {
        const int target = std::countr_zero(b.en_passant);
        for (uint64_t takers = pawn_attackers[SIDE][target] & pieces[PAWN]; takers;) {
            const int from = pop_lowest_square(takers);
            count += !move_exposes_king(*move_lookup[from][target][PAWN_CODE]);
        }
    }

    // A pinned knight has no legal move, since every jump leaves the line; leaving it out is
    // exact.
    for (uint64_t knights = pieces[KNIGHT] & ~pinned; knights;)
        count += count_bits(knight_attacks[pop_lowest_square(knights)] & not_own);

    // The king still stands on the board during this test. That is sound only outside check: a
    // slider whose line continued behind the king would already be giving check.
    for (uint64_t steps = king_attacks[king] & not_own; steps;)
        count += !is_square_attacked(b, pop_lowest_square(steps), ENEMY);

    auto slider_targets = [&](int from, uint64_t attacks) {
        attacks &= not_own;
        // A rook on e4 pinned by a rook on e8 to a king on e1 keeps e2, e3 and e5 to e8, so it
        // counts 6 moves, the capture included.
        if (pinned & square_bit(from)) attacks &= pin_line(king, from);
        return count_bits(attacks);
    };
    for (uint64_t rooks = pieces[ROOK]; rooks;) {
        const int from = pop_lowest_square(rooks);
        count += slider_targets(from, rook_attacks(from, occupied));
    }
    for (uint64_t bishops = pieces[BISHOP]; bishops;) {
        const int from = pop_lowest_square(bishops);
        count += slider_targets(from, bishop_attacks(from, occupied));
    }
    for (uint64_t queens = pieces[QUEEN]; queens;) {
        const int from = pop_lowest_square(queens);
        count += slider_targets(from, queen_attacks(from, occupied));
    }
    return count;
}

struct PortableBitCount {
    int operator()(uint64_t set) const { return count_bits(set); }
};

// Tests the colour once, so that inside the count it is a compile-time constant.
uint64_t count_outside_check_portable() {
    return board.side_to_move == WHITE ? count_legal_moves_outside_check<WHITE>(PortableBitCount{})
                                       : count_legal_moves_outside_check<BLACK>(PortableBitCount{});
}

#if defined(__GNUC__) && !defined(__POPCNT__) && (defined(__x86_64__) || defined(__i386__))
// The bulk count is mostly population counts: on processors that have the
// instruction, a copy compiled for it runs much faster than the generic code.
struct InstructionBitCount {
    // Has to be inlined: only inside a caller compiled for the popcnt target does the builtin
    // become that instruction.
    [[gnu::always_inline]] int operator()(uint64_t set) const { return __builtin_popcountll(set); }
};

// May run only on a processor with the instruction; count_outside_check guards this through the
// flag.
[[gnu::target("popcnt")]] uint64_t count_outside_check_with_instruction() {
    return board.side_to_move == WHITE ? count_legal_moves_outside_check<WHITE>(InstructionBitCount{})
                                       : count_legal_moves_outside_check<BLACK>(InstructionBitCount{});
}

bool processor_has_bit_count() {
    __builtin_cpu_init();  // may run before the library's own start-up code
    return __builtin_cpu_supports("popcnt");
}

}  // namespace

// Defined outside the unnamed namespace because the header declares it extern. It is false until
// its initializer has run, so an earlier count takes the portable copy. Setting it to true on a
// processor without the instruction would make the count fail.
bool perft_uses_bit_count_instruction = processor_has_bit_count();

namespace {

uint64_t count_outside_check() {
    return perft_uses_bit_count_instruction ? count_outside_check_with_instruction()
                                            : count_outside_check_portable();
}
#else
}  // namespace

// This build has a single copy of the count, so changing the flag has no effect.
bool perft_uses_bit_count_instruction = false;

namespace {

uint64_t count_outside_check() { return count_outside_check_portable(); }
#endif

// The legal moves of the side to move: in check the evasions, all legal.
uint64_t count_legal_moves() {
    // Mate gives an empty list and thus 0 leaves.
    if (board.checkers_count) {
        MoveList list;
        generate_evasions(board, list);
        return static_cast<uint64_t>(list.count);
    }
    return count_outside_check();
}

// Here depth is what remains after a move of the list has been made. One undo record is enough, as
// each move is unmade before the next is made.
uint64_t perft_of_list(const MoveList& list, int32_t depth) {
    uint64_t nodes = 0;
    UndoRecord undo;
    for (int i = 0; i < list.count; ++i) {
        // A refused move is not unmade, so make_move must leave the board unchanged when it
        // returns false.
        if (!make_move(board, list.pinned, list.moves[i], undo)) continue;
        nodes += perft(depth);
        unmake_move(undo);
    }
    return nodes;
}

uint64_t perft_divide(int32_t depth) {
    const uint32_t start = clock_ms();
    MoveList root;
    generate_legal_candidates(root);
    uint64_t total = 0;
    UndoRecord undo;
    for (int i = root.count - 1; i >= 0; --i) {
        Move* move = root.moves[i];
        if (!make_move(board, root.pinned, move, undo)) continue;
        MoveList replies;
        generate_legal_candidates(replies);
        // Two plies are already used, the root move and the reply: a depth of 4 leaves perft(2)
        // below each reply. The divide therefore needs a depth of at least 2.
        const uint64_t sum = perft_of_list(replies, depth - 2);
        unmake_move(undo);
        move_to_text(move);
        std::printf("%s = %llu\n", move_text, static_cast<unsigned long long>(sum));
        total += sum;
    }
    const uint32_t elapsed = clock_ms() - start;
    // A run shorter than one clock tick would otherwise divide by zero in the speed below.
    if (elapsed == 0) {
        std::printf("Total Nodes: %llu\n", static_cast<unsigned long long>(total));
    } else {
        std::printf("Total Nodes: %llu in %d milliseconds = nps %llu\n", static_cast<unsigned long long>(total),
                    static_cast<int>(elapsed), static_cast<unsigned long long>(total * 1000 / elapsed));
    }
    return total;
}

// Flips the rank and keeps the file: e2 = 12 becomes 52 = e7.
constexpr int mirror(int square) { return square ^ 56; }

// The ranks in reverse order (a byte swap).
uint64_t mirrored(uint64_t set) {
    // Swaps neighbouring bytes, then pairs, then halves. The second rank, 0xFF00, becomes 0xFF,
    // then 0xFF0000, then the seventh rank.
    set = ((set >> 8) & 0x00FF00FF00FF00FFULL) | ((set & 0x00FF00FF00FF00FFULL) << 8);
    set = ((set >> 16) & 0x0000FFFF0000FFFFULL) | ((set & 0x0000FFFF0000FFFFULL) << 16);
    return (set >> 32) | (set << 32);
}

// One term for each copy of the piece, so the key tells one knight from two. endgame.cpp builds
// its signature keys the same way, and the two must agree.
uint64_t material_key_of_count(int code, int count) {
    uint64_t key = 0;
    for (int n = 1; n <= count; ++n) key ^= material_key_term(code, n);
    return key;
}

}  // namespace

uint64_t perft(int32_t depth) {
    if (depth <= 0) return 1;
    if (depth == 1) return count_legal_moves();
    MoveList list;
    generate_legal_candidates(list);
    return perft_of_list(list, depth - 1);
}

uint64_t perft_divide_4() { return perft_divide(4); }
uint64_t perft_divide_5() { return perft_divide(5); }
uint64_t perft_divide_6() { return perft_divide(6); }
uint64_t perft_divide_7() { return perft_divide(7); }

// The piece sets are swapped first, because the king squares and occupancies are then read back
// from them through side_pieces. The side to move must change before the keys are rebuilt.
void flip_board() {
    for (int type = KNIGHT; type <= KING; ++type) {
        const uint64_t white = board.piece_bb[type];
        board.piece_bb[type] = mirrored(board.piece_bb[BLACK_PIECE + type]);
        board.piece_bb[BLACK_PIECE + type] = mirrored(white);
    }
    board.checker_square = board.checkers_count ? static_cast<uint8_t>(mirror(board.checker_square)) : 0;
    for (int colour = WHITE; colour <= BLACK; ++colour) {
        const uint64_t* pieces = board.side_pieces[colour];
        board.king_square[colour] = static_cast<uint8_t>(std::countr_zero(pieces[KING]));
        board.occupied_by[colour] =
            pieces[KNIGHT] | pieces[BISHOP] | pieces[ROOK] | pieces[QUEEN] | pieces[PAWN] | pieces[KING];
    }
    board.occupied = board.occupied_by[WHITE] | board.occupied_by[BLACK];
    // Visits the lower half only, since each step swaps a pair; going over all 64 would swap
    // everything back.
    for (int square = 0; square < 32; ++square) {
        const uint8_t low = board.squares[square];
        const uint8_t high = board.squares[mirror(square)];
        // Empty squares stay 0: flipping the colour bit there would give 8, which is no piece. A
        // white rook, 3, becomes 11.
        board.squares[square] = high ? static_cast<uint8_t>(high ^ BLACK_PIECE) : 0;
        board.squares[mirror(square)] = low ? static_cast<uint8_t>(low ^ BLACK_PIECE) : 0;
    }
    const uint8_t rights = board.castling_rights;
    // Exchanges the two colour pairs: 7 (both white rights and black short) becomes 13 (white
    // short and both black rights).
    board.castling_rights = static_cast<uint8_t>(((rights & 3) << 2) | (rights >> 2));
    board.en_passant = mirrored(board.en_passant);
    board.side_to_move ^= 1;

    // The side key is part of the hash when White is to move, judged by the new side to move.
    const uint64_t turn = board.side_to_move == WHITE ? side_key : 0;
    board.key = castle_keys[board.castling_rights] ^ turn;
    if (board.en_passant) board.key ^= en_passant_keys[std::countr_zero(board.en_passant) & 7];
    board.pawn_king_key = turn;
    board.material_key = 0;
    for (int square = 0; square < 64; ++square) {
        const int code = board.squares[square];
        if (!code) continue;
        board.key ^= piece_square_keys[code][square];
        if ((code & 7) == PAWN || (code & 7) == KING) board.pawn_king_key ^= piece_square_keys[code][square];
    }
    // Kings are left out of the material key, so bare kings give 0.
    for (int type = KNIGHT; type <= PAWN; ++type) {
        for (int colour = WHITE; colour <= BLACK; ++colour) {
            const int code = colour * BLACK_PIECE + type;
            board.material_key ^= material_key_of_count(code, count_bits(board.piece_bb[code]));
        }
    }
}
