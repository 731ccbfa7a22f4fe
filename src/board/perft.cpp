#include "board/perft.h"

#include "board/attacks.h"
#include "board/bit_loops.h"
#include "board/castling.h"
#include "board/evasions.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "platform/os_layer.h"

#include <bit>
#include <cstdio>

namespace {

void generate_legal_candidates(MoveList& list) {
    if (board.checkers_count)
        generate_evasions(board, list);
    else
        generate_moves(list);
}

// The depth-1 count outside check: the moves make_move would accept, found
// without making them.
uint64_t count_accepted_moves(const MoveList& list) {
    uint64_t count = 0;
    for (int i = list.count - 1; i >= 0; --i) {
        const Move* move = list.moves[i];
        switch (move->kind) {
        case MOVE_CASTLE:
            if (board.chess960 && (castle_rules[move->index].rook_from_to & list.pinned)) break;
            count += !move_exposes_king(*move);
            break;
        case MOVE_EN_PASSANT:
        case MOVE_KING:
        case MOVE_KING_CAPTURE:
        case MOVE_KING_TAKES_PAWN:
            count += !move_exposes_king(*move);
            break;
        default:
            count += !(move->from_to & list.pinned) || !move_exposes_king(*move);
            break;
        }
    }
    return count;
}

uint64_t perft_of_list(const MoveList& list, int32_t depth) {
    uint64_t nodes = 0;
    UndoRecord undo;
    for (int i = 0; i < list.count; ++i) {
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
        const uint64_t sum = perft_of_list(replies, depth - 2);
        unmake_move(undo);
        move_to_text(move);
        std::printf("%s = %llu\n", move_text, static_cast<unsigned long long>(sum));
        total += sum;
    }
    const uint32_t elapsed = clock_ms() - start;
    if (elapsed == 0) {
        std::printf("Total Nodes: %llu\n", static_cast<unsigned long long>(total));
    } else {
        std::printf("Total Nodes: %llu in %d milliseconds = nps %llu\n", static_cast<unsigned long long>(total),
                    static_cast<int>(elapsed), static_cast<unsigned long long>(total * 1000 / elapsed));
    }
    return total;
}

constexpr int mirror(int square) { return square ^ 56; }

// The ranks in reverse order (a byte swap).
uint64_t mirrored(uint64_t set) {
    set = ((set >> 8) & 0x00FF00FF00FF00FFULL) | ((set & 0x00FF00FF00FF00FFULL) << 8);
    set = ((set >> 16) & 0x0000FFFF0000FFFFULL) | ((set & 0x0000FFFF0000FFFFULL) << 16);
    return (set >> 32) | (set << 32);
}

uint64_t material_key_of_count(int code, int count) {
    uint64_t key = 0;
    for (int n = 1; n <= count; ++n) key ^= material_key_term(code, n);
    return key;
}

}  // namespace

uint64_t perft(int32_t depth) {
    MoveList list;
    if (board.checkers_count) {
        generate_evasions(board, list);
        if (depth == 1) return static_cast<uint64_t>(list.count);
    } else {
        generate_moves(list);
        if (depth == 1) return count_accepted_moves(list);
    }
    return perft_of_list(list, depth - 1);
}

uint64_t perft_divide_4() { return perft_divide(4); }
uint64_t perft_divide_5() { return perft_divide(5); }
uint64_t perft_divide_6() { return perft_divide(6); }
uint64_t perft_divide_7() { return perft_divide(7); }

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
    for (int square = 0; square < 32; ++square) {
        const uint8_t low = board.squares[square];
        const uint8_t high = board.squares[mirror(square)];
        board.squares[square] = high ? static_cast<uint8_t>(high ^ BLACK_PIECE) : 0;
        board.squares[mirror(square)] = low ? static_cast<uint8_t>(low ^ BLACK_PIECE) : 0;
    }
    const uint8_t rights = board.castling_rights;
    board.castling_rights = static_cast<uint8_t>(((rights & 3) << 2) | (rights >> 2));
    board.en_passant = mirrored(board.en_passant);
    board.side_to_move ^= 1;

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
    for (int type = KNIGHT; type <= PAWN; ++type) {
        for (int colour = WHITE; colour <= BLACK; ++colour) {
            const int code = colour * BLACK_PIECE + type;
            board.material_key ^= material_key_of_count(code, std::popcount(board.piece_bb[code]));
        }
    }
}
