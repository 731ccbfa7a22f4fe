/*
 * Checks that positions with little material are scored by a special evaluator found through the
 * material key, and that other material gets the full evaluation. The first tests tie the
 * signature list, the hashed endgame_table and the board's own key together; the later ones set a
 * position from FEN and call evaluate_position, whose score is from the side to move. Board, hash
 * table and engine_control are globals shared by the tests, and the engine must be initialised
 * before the tables are read.
 */
#include "eval/endgame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "board/position.h"
#include "eval/eval_record.h"
#include "eval/engine_setup.h"
#include "eval/evaluate.h"
#include "search/hash_table.h"

namespace {

// Every evaluation here is handed this one record, so its phase can show afterwards whether the
// full evaluation ran.
EvalRecord& ply_record() { return board.plies[2].eval; }

int32_t entry_score(const char* fen) {
    set_fen(fen);
    return evaluate_position(&ply_record());
}

TEST(EndgameTable, FortyEightSignaturesInSlotsOfTheirOwn) {
    ensure_engine_initialised();
    EXPECT_EQ(endgame_mask, 2047u);
    std::set<uint64_t> keys;
    std::set<uint64_t> slots;
    for (const EndgameSignature& signature : endgame_signatures) {
        uint64_t key = signature_material_key(signature);
        keys.insert(key);
        // The slot is the key's low eleven bits, as the mask is 2047. Counting keys and slots
        // separately tells two signatures with the same key from two different keys that collide
        // in one slot.
        slots.insert(key & endgame_mask);
        const EndgameEntry& slot = endgame_table[key & endgame_mask];
        EXPECT_EQ(slot.key, key) << signature.white << " v " << signature.black;
        EXPECT_EQ(slot.handler, signature.handler) << signature.white << " v " << signature.black;
    }
    EXPECT_EQ(keys.size(), 48u);
    EXPECT_EQ(slots.size(), 48u);
    EXPECT_EQ(signature_material_key(endgame_signatures[0]), 0u);
    EXPECT_EQ(endgame_table[0].handler, &eval_known_draw);
    int used = 0;
    for (uint64_t i = 0; i <= endgame_mask; ++i) used += endgame_table[i].handler != nullptr;
    EXPECT_EQ(used, 48);
}

TEST(EndgameTable, SignatureKeysMatchTheBoardsMaterialKey) {
    set_fen("4k3/8/8/8/8/8/8/3QKB2 w - -");
    EXPECT_EQ(board.material_key, signature_material_key({"BQ", "", nullptr}));
    set_fen("r3kb2/8/8/8/8/8/8/R3K3 w - -");
    EXPECT_EQ(board.material_key, signature_material_key({"R", "RB", nullptr}));
}

TEST(EndgameEvaluators, QueenAgainstKing) {
    // W = E[e8] - 10 x d(e1, e8) + 1200 = 3 - 70 + 1200.
    EXPECT_EQ(entry_score("4k3/8/8/8/8/8/8/3QK3 w - -"), 1133);
    EXPECT_EQ(entry_score("4k3/8/8/8/8/8/8/3QK3 b - -"), -1133);
    EXPECT_EQ(entry_score("3qk3/8/8/8/8/8/8/4K3 b - -"), 1133);
    // The signature's evaluator alone: the full evaluation never ran.
    set_fen("4k3/8/8/8/8/8/8/3QK3 w - -");
    // The full evaluation writes the phase, as the last test on other material shows, so a -1 that
    // survives the call proves it was skipped.
    ply_record().phase = -1;
    evaluate_position(&ply_record());
    EXPECT_EQ(ply_record().phase, -1);
}

// The score is from the side to move. The text in why is printed on failure and names the material
// white first, so KKR is a lone white king against a rook.
struct HandlerCase {
    const char* fen;
    int32_t score;
    const char* why;
};

// The sums can be followed by hand. In the first, the king on a8 has edge value 123, the kings on
// e1 and a8 are 7 apart at 10 a step, and 800 is added: 853. In the pawn races the factor is the
// pawn's rank counted from 0 on its own side, so a5 gives 30 x 4 + 400 = 520 and a black pawn on
// a2 gives 30 x 6 + 400 = 580.
constexpr HandlerCase HANDLER_CASES[] = {
    {"k7/8/8/8/8/8/8/1R2K3 w - -", 853, "KRK: 123 - 70 + 800"},
    {"4k3/8/8/8/8/8/7r/K7 b - -", 853, "KKR: edge value at the white king's a1"},
    {"7k/8/8/8/8/8/8/2B1KB2 w - -", 1130, "KBBK: 200 - 70 + 1000"},
    {"2b1kb2/8/8/8/8/8/8/7K b - -", 1130, "KKBB: edge value at h1"},
    {"k7/8/8/8/8/8/8/4KBN1 w - -", 989, "KBNK light bishop: corner a8 144 + 950 - 70 - 35"},
    {"k7/8/8/8/8/8/8/2B1K1N1 w - -", 849, "KBNK dark bishop: a8 is the wrong corner, 4"},
    {"4kbn1/8/8/8/8/8/8/K7 b - -", 989, "KKBN dark bishop, white king in the a1 corner"},
    {"k7/8/8/8/8/8/8/1R2KN2 w - -", 1153, "KRNK: 123 - 70 + 1100"},
    {"4kn2/8/8/8/8/8/7r/K7 b - -", 1153, "KKRN: edge value at a1"},
    {"k7/8/8/8/8/8/8/1R2KB2 w - -", 1153, "KRBK"},
    {"4kb2/8/8/8/8/8/7r/K7 b - -", 1153, "KKRB: edge value at a1, not at e8"},
    {"4k3/p7/8/8/4N3/8/8/4K3 w - -", -10, "KNKP: the knight side is held at -10"},
    {"4k3/p7/8/8/4N3/8/8/4K3 b - -", 10, "KNKP with black to move"},
    {"4k3/8/8/4n3/8/8/P7/4K3 w - -", 10, "KPKN"},
    {"4k3/p7/8/8/4B3/8/8/4K3 w - -", -10, "KBKP"},
    {"4k3/8/8/4b3/8/8/P7/4K3 w - -", 10, "KPKB"},
    {"4k3/8/8/8/8/8/r7/2B1K3 w - -", -12, "KBKR"},
    {"2b1k3/8/8/8/8/8/8/R3K3 w - -", 12, "KRKB"},
    {"r3k3/8/8/8/8/8/8/4K1N1 w - -", -28, "KNKR: -4 x d(e1, a8)"},
    {"4k1n1/8/8/8/8/8/8/R3K3 w - -", 28, "KRKN: 4 x d(e8, a1)"},
    {"r3k3/8/8/8/8/8/8/R3KB2 w - -", 12, "KRBKR"},
    {"r3k3/8/8/8/8/8/8/R3KN2 w - -", 12, "KRNKR"},
    {"r3kb2/8/8/8/8/8/8/R3K3 w - -", -12, "KRKRB"},
    {"r3kn2/8/8/8/8/8/8/R3K3 w - -", -12, "KRKRN"},
    {"3qkb2/8/8/8/8/8/8/3QK3 w - -", -12, "KQKQB"},
    {"3qkn2/8/8/8/8/8/8/3QK3 w - -", -12, "KQKQN"},
    {"3qk3/8/8/8/8/8/8/3QKB2 w - -", 12, "KQBKQ"},
    {"3qk3/8/8/8/8/8/8/3QKN2 w - -", 12, "KQNKQ"},
    {"4kb2/8/8/8/8/8/8/4KBN1 w - -", 12, "KBNKB"},
    {"4kn2/8/8/8/8/8/8/4KBN1 w - -", 12, "KBNKN"},
    {"4kbn1/8/8/8/8/8/8/4KB2 w - -", -12, "KBKBN"},
    {"4kbn1/8/8/8/8/8/8/4KN2 w - -", -12, "KNKBN"},
    {"4k3/8/8/P7/8/8/8/K7 w - -", 520, "KPK: a5 outruns the king on e8, 30 x 4 + 400"},
    {"4k3/8/8/P7/8/8/8/K7 b - -", 0, "KPK: a-pawn, black king reaches a8 first"},
    {"8/6K1/4k3/8/7P/8/8/8 b - -", -410, "KPK: h-pawn, white king holds h8, 20 x 3 + 350"},
    {"k7/8/8/8/8/8/4P3/4K3 w - -", 10, "KPK: white king nearer the pawn"},
    {"8/8/8/8/8/4k3/4P3/4K3 w - -", 25, "KPK: -10 - 50 + 75 + 10 - 10 + 10"},
    {"4k3/4p3/4K3/8/8/8/8/8 b - -", 25, "KKP: the mirror of the case above"},
    {"7k/8/8/8/p7/8/1K6/8 w - -", 0, "KKP: a-pawn, the white king holds a1"},
    {"k7/8/8/8/8/8/p7/7K w - -", -580, "KKP: a2 outruns the king on h1, -(30 x 6 + 400)"},
};

TEST(EndgameEvaluators, EachHandlerOnATellingPosition) {
    for (const HandlerCase& c : HANDLER_CASES) EXPECT_EQ(entry_score(c.fen), c.score) << c.why << ": " << c.fen;
}

TEST(EndgameEvaluators, MinorPieceAgainstPawnPassesLosingScoresThrough) {
    // From black's view the score is the full evaluation, but never below 10.
    set_fen("4k3/8/8/8/8/8/p7/4K1N1 b - -");
    int32_t full = evaluate_full(&board, &ply_record());
    int32_t entry = evaluate_position(&ply_record());
    // This is the -10 limit of the KNKP cases seen from the pawn's side: a full score of 300 stays
    // 300, one of -50 becomes 10.
    EXPECT_EQ(entry, std::max(full, 10));
}

TEST(EndgameEvaluators, OtherMaterialGoesToTheFullEvaluation) {
    set_fen("4k3/8/8/8/8/8/r7/3QK3 w - -");
    int32_t full = evaluate_full(&board, &ply_record());
    EXPECT_EQ(evaluate_position(&ply_record()), full);
    EXPECT_EQ(ply_record().phase, 16 + 44);
}

// Fourteen material balances, which with the 32 different ones in HANDLER_CASES and the two of the
// queen test make up the 48 the table must hold. A new signature needs a position in one of these
// places to be covered.
const char* const DRAW_POSITIONS[] = {
    "4k3/8/8/8/8/8/8/4K3 w - -",     "4k3/8/8/8/8/8/8/4KN2 w - -",    "4kn2/8/8/8/8/8/8/4K3 w - -",
    "4k3/8/8/8/8/8/8/3NKN2 w - -",   "3nkn2/8/8/8/8/8/8/4K3 w - -",   "4k3/8/8/8/8/8/8/4KB2 w - -",
    "4kb2/8/8/8/8/8/8/4K3 w - -",    "4kn2/8/8/8/8/8/8/4KB2 w - -",   "4kb2/8/8/8/8/8/8/4KN2 w - -",
    "4kn2/8/8/8/8/8/8/3NKN2 w - -",  "3nkn2/8/8/8/8/8/8/4KN2 w - -",  "3nkn2/8/8/8/8/8/8/3NKN2 w - -",
    "4kb2/8/8/8/8/8/8/3NKN2 w - -",  "3nkn2/8/8/8/8/8/8/4KB2 w - -",
};

TEST(EndgameEvaluators, KnownDrawsScoreZeroAndRecordAnExactEntry) {
    ensure_engine_initialised();
    for (const char* fen : DRAW_POSITIONS) {
        for (const char* side : {" w", " b"}) {
            std::string text = fen;
            // The board field has no space, so the first " w" is the side to move; the strings in
            // DRAW_POSITIONS must therefore be written with white to move.
            text.replace(text.find(" w"), 2, side);
            set_fen(text);
            clear_hash_table();
            // While a stop is requested the draw still scores 0, but nothing may be stored. The
            // flag goes back to 0 before the ASSERT below, so a failure that leaves the test there
            // cannot leave it set.
            engine_control.stop_requested.store(1);
            EXPECT_EQ(evaluate_position(&ply_record()), 0) << text;
            EXPECT_EQ(probe_hash(board.key), nullptr) << "stored while stopping: " << text;
            engine_control.stop_requested.store(0);
            uint64_t written = hash_slots_written_this_search;
            EXPECT_EQ(evaluate_position(&ply_record()), 0) << text;
            HashEntry* entry = probe_hash(board.key);
            ASSERT_NE(entry, nullptr) << text;
            EXPECT_EQ(entry->bound, BOUND_EXACT);
            EXPECT_EQ(entry->depth, 127);
            EXPECT_EQ(entry->score, 0);
            EXPECT_EQ(entry->best_move, nullptr);
            EXPECT_EQ(entry->age, hash_age);
            EXPECT_EQ(hash_slots_written_this_search, written + 1);
        }
    }
    // Leaves no draw entries behind for tests that run later in the same process.
    clear_hash_table();
}

}  // namespace
