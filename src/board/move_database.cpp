/*
 * Lays out ready-made records for the moves of each piece, with separate ones for each type of
 * victim, so that a generator picks a pointer instead of filling in a move. Records are appended
 * through next_record in groups, and move_lookup names the base of each group, to which the
 * captured type or promotion is added. A last pass computes the masks, capture scores and hash
 * deltas that make_move applies by XOR. Group order and offsets are shared with the generators and
 * the FIRST_ constants, so they cannot change on one side alone.
 */
#include "board/move_database.h"

#include <cstring>

#include "board/castling.h"
#include "board/keys.h"
#include "board/position.h"

alignas(64) Move move_database[MOVE_DATABASE_SIZE];
Move* move_lookup[64][64][15];

namespace {

// Piece directions on a 0x88 board (16 x rank + file), each list ending in 0.
constexpr int direction_offsets[5][9] = {
    {33, 31, 18, 14, -14, -18, -31, -33, 0},  // knight
    {17, 15, -15, -17, 0},                    // bishop
    {-16, -1, 1, 16, 0},                      // rook
    {17, 16, 15, 1, -1, -15, -16, -17, 0},    // queen
    {17, 16, 15, 1, -1, -15, -16, -17, 0},    // king
};
constexpr bool slider_flags[5] = {false, true, true, true, false};
// Matched by index with the rows of direction_offsets and with slider_flags, so the three lists
// must keep one order.
constexpr int piece_types_in_order[5] = {KNIGHT, BISHOP, ROOK, QUEEN, KING};

// Index of the next free record. Lookups are computed from it, so the order of set_lookup and
// add_record calls decides which record a lookup names.
int next_record;

// Fills only the fields that describe the move; masks, scores and key deltas follow in
// set_derived_fields.
Move& add_record(int kind, int piece, int captured, int from, int to, int promotion = 0) {
    Move& m = move_database[next_record++];
    m.kind = kind;
    m.piece = static_cast<uint8_t>(piece);
    m.captured = static_cast<uint8_t>(captured);
    m.from = static_cast<uint8_t>(from);
    m.to = static_cast<uint8_t>(to);
    m.promotion = static_cast<uint8_t>(promotion);
    return m;
}

void set_lookup(int from, int to, int piece, int record) {
    move_lookup[from][to][piece] = &move_database[record];
}

int forward(int colour) { return colour == WHITE ? 8 : -8; }

void add_pushes(int colour) {
    int pawn = make_piece(colour, PAWN);
    int start_rank = colour == WHITE ? 1 : 6;
    for (int f = 0; f < 8; ++f) {
        int from = 8 * start_rank + f, to = from + 2 * forward(colour);
        set_lookup(from, to, pawn, next_record);
        add_record(MOVE_PAWN_DOUBLE, pawn, 0, from, to);
    }
    // Single pushes not onto the last rank: white from a2..h6, black from a3..h7.
    int first = colour == WHITE ? 8 : 16;
    for (int from = first; from < first + 40; ++from) {
        set_lookup(from, from + forward(colour), pawn, next_record);
        add_record(MOVE_PAWN_PUSH, pawn, 0, from, from + forward(colour));
    }
    int seventh = colour == WHITE ? 48 : 8;
    for (int from = seventh; from < seventh + 8; ++from) {
        int to = from + forward(colour);
        set_lookup(from, to, pawn, next_record);
        // One lookup entry serves four records in the order knight, bishop, rook, queen, so base +
        // 3 is the queen promotion.
        for (int promoted = KNIGHT; promoted <= QUEEN; ++promoted)
            add_record(MOVE_PROMOTION, pawn, 0, from, to, make_piece(colour, promoted));
    }
}

// The capture targets of a pawn on `from`: towards the h-file first, then the a-file.
int pawn_capture_targets(int colour, int from, int targets[2]) {
    int count = 0;
    int towards_h = colour == WHITE ? 9 : -7, towards_a = colour == WHITE ? 7 : -9;
    // The file tests prevent a wrap round the board edge: from h4 (31) a step of 9 would reach 40,
    // which is a6.
    if (square_file(from) != 7) targets[count++] = from + towards_h;
    if (square_file(from) != 0) targets[count++] = from + towards_a;
    return count;
}

void add_pawn_captures(int colour) {
    int pawn = make_piece(colour, PAWN), enemy = colour ^ 1;
    int first = colour == WHITE ? 8 : 16;
    int en_passant_rank = colour == WHITE ? 4 : 3;
    for (int from = first; from < first + 40; ++from) {
        int targets[2];
        int count = pawn_capture_targets(colour, from, targets);
        for (int i = 0; i < count; ++i) {
            int to = targets[i];
            // En passant captures start only from this rank, so only these groups own a record at
            // offset 0. Elsewhere the base lies one record before the group and is not picked,
            // since a real victim has type 1 or more.
            if (square_rank(from) == en_passant_rank)
                add_record(MOVE_EN_PASSANT, pawn, make_piece(enemy, PAWN), from, to);
            // L + captured type; en passant is L itself.
            set_lookup(from, to, pawn, next_record - 1);
            for (int victim = KNIGHT; victim <= QUEEN; ++victim)
                add_record(MOVE_PAWN_CAPTURE, pawn, make_piece(enemy, victim), from, to);
            // Comes last because the pawn's type, 5, follows the queen's 4.
            add_record(MOVE_PAWN_TAKES_PAWN, pawn, make_piece(enemy, PAWN), from, to);
        }
    }
}

void add_capture_promotions(int colour) {
    int pawn = make_piece(colour, PAWN), enemy = colour ^ 1;
    int seventh = colour == WHITE ? 48 : 8;
    for (int from = seventh; from < seventh + 8; ++from) {
        int targets[2];
        int count = pawn_capture_targets(colour, from, targets);
        for (int i = 0; i < count; ++i) {
            // L + 4 x captured type + promotion type - 1.
            set_lookup(from, targets[i], pawn, next_record - 4);
            // Taking a rook (type 3) and promoting to a queen is 4 x 3 + 3 = 15 from the base, the
            // twelfth record of the group. Pawns cannot stand on the last rank, so they are no
            // victims here.
            for (int victim = KNIGHT; victim <= QUEEN; ++victim)
                for (int promoted = KNIGHT; promoted <= QUEEN; ++promoted)
                    add_record(MOVE_PROMOTION_CAPTURE, pawn, make_piece(enemy, victim), from, targets[i],
                               make_piece(colour, promoted));
        }
    }
}

void add_piece_moves(int colour) {
    int enemy = colour ^ 1;
    for (int from = 0; from < 64; ++from) {
        int from88 = 16 * square_rank(from) + square_file(from);
        for (int t = 0; t < 5; ++t) {
            int type = piece_types_in_order[t], piece = make_piece(colour, type);
            bool king = type == KING;
            for (const int* d = direction_offsets[t]; *d != 0; ++d) {
                // A step off the board sets a bit of 0x88: h1 is 7, and one step right gives 8.
                // Stepping below the first rank goes negative, which sets the 0x80 bit.
                for (int to88 = from88 + *d; !(to88 & 0x88); to88 += *d) {
                    int to = 8 * (to88 >> 4) + (to88 & 7);
                    // The base is the quiet move and captures follow at base + type, so an empty
                    // target, with type 0, selects the quiet record without a branch.
                    set_lookup(from, to, piece, next_record);
                    add_record(king ? MOVE_KING : MOVE_PIECE, piece, 0, from, to);
                    for (int victim = KNIGHT; victim <= QUEEN; ++victim)
                        add_record(king ? MOVE_KING_CAPTURE : MOVE_PIECE_CAPTURE, piece, make_piece(enemy, victim),
                                   from, to);
                    // No pawn stands on the first or last rank, so groups there end after the
                    // queen and base + 5 would belong to the next group.
                    if (square_rank(to) >= 1 && square_rank(to) <= 6)
                        add_record(king ? MOVE_KING_TAKES_PAWN : MOVE_PIECE_TAKES_PAWN, piece,
                                   make_piece(enemy, PAWN), from, to);
                    if (!slider_flags[t]) break;
                }
            }
        }
    }
}

uint64_t piece_key(int code, int square) { return piece_square_keys[code][square]; }

// The common part moves the piece and passes the turn. The pawn key covers pawns, kings and the
// turn, so terms of other pieces go into key_delta alone. Castling rights and the en passant file
// depend on the position and are left to make_move.
void set_key_deltas(Move& m) {
    int p = m.piece, f = m.from, t = m.to, x = m.captured, q = m.promotion;
    uint64_t b = piece_key(p, f) ^ piece_key(p, t) ^ side_key;
    switch (m.kind) {
    case MOVE_CASTLE: {
        const CastleRule& rule = castle_rules[m.index];
        m.key_delta = b ^ piece_key(rule.rook_piece, rule.rook_from) ^ piece_key(rule.rook_piece, rule.rook_to);
        m.pawn_key_delta = b;
        break;
    }
    case MOVE_PAWN_PUSH:
    case MOVE_PAWN_DOUBLE:
    case MOVE_KING:
        m.key_delta = m.pawn_key_delta = b;
        break;
    case MOVE_PAWN_TAKES_PAWN:
    case MOVE_KING_TAKES_PAWN:
        m.key_delta = m.pawn_key_delta = b ^ piece_key(x, t);
        break;
    case MOVE_PAWN_CAPTURE:
    case MOVE_KING_CAPTURE:
        m.key_delta = b ^ piece_key(x, t);
        m.pawn_key_delta = b;
        break;
    case MOVE_EN_PASSANT: {
        int e = piece_colour(p) == WHITE ? t - 8 : t + 8;
        m.key_delta = m.pawn_key_delta = b ^ piece_key(x, e);
        break;
    }
    case MOVE_PROMOTION:
        // The common part would put the pawn on the last rank, where the promoted piece arrives
        // instead. The pawn key simply loses the pawn.
        m.key_delta = piece_key(p, f) ^ piece_key(q, t) ^ side_key;
        m.pawn_key_delta = piece_key(p, f) ^ side_key;
        break;
    case MOVE_PROMOTION_CAPTURE:
        m.key_delta = piece_key(p, f) ^ piece_key(q, t) ^ piece_key(x, t) ^ side_key;
        m.pawn_key_delta = piece_key(p, f) ^ side_key;
        break;
    case MOVE_PIECE:
        m.key_delta = b;
        m.pawn_key_delta = side_key;
        break;
    case MOVE_PIECE_CAPTURE:
        m.key_delta = b ^ piece_key(x, t);
        m.pawn_key_delta = side_key;
        break;
    case MOVE_PIECE_TAKES_PAWN:
        m.key_delta = b ^ piece_key(x, t);
        m.pawn_key_delta = side_key ^ piece_key(x, t);
        break;
    default:
        break;
    }
}

void set_derived_fields() {
    for (int i = 0; i < MOVE_DATABASE_SIZE; ++i) {
        Move& m = move_database[i];
        m.index = i;
        m.history = 0;
        m.countermove = nullptr;
        m.from_to = square_bit(m.from) | square_bit(m.to);
        m.capture_square = m.captured != 0 && m.kind != MOVE_EN_PASSANT ? square_bit(m.to) : 0;
        // The victim decides and the cheaper mover breaks ties: pawn takes queen gives 90000 + 900
        // - 100 = 90800, queen takes pawn 10000 + 900 - 900 = 10000. Even king takes pawn stays
        // positive, at 900.
        m.capture_score = m.captured != 0 ? 100 * capture_values[m.captured] + 900 - capture_values[m.piece] : 0;
        set_key_deltas(m);
    }
}

}  // namespace

// Starts from zeroed tables, so calling it again also drops the history and countermoves held in
// the records.
void build_move_database() {
    std::memset(move_lookup, 0, sizeof move_lookup);
    std::memset(move_database, 0, sizeof move_database);
    // Records 0 to 3 are the castlings: zeroing leaves their kind at MOVE_CASTLE, which is 0, and
    // the index names their rule.
    for (int i = 0; i < 4; ++i) move_database[i].index = i;
    reset_castling_standard();
    next_record = 4;
    // The call order fixes the layout. After 4 castlings come 80 pushes and promotions per colour
    // and 588 pawn captures per colour, ending at 1340, the first white piece move. Each colour's
    // piece moves take 21212 more, giving 22552 and the full size of 43764.
    add_pushes(WHITE);
    add_pushes(BLACK);
    add_pawn_captures(WHITE);
    add_capture_promotions(WHITE);
    add_pawn_captures(BLACK);
    add_capture_promotions(BLACK);
    add_piece_moves(WHITE);
    add_piece_moves(BLACK);
    recompute_castling_masks();
    // Runs last, because it reads the castle rules and the fields written by all the builders.
    set_derived_fields();
}
