// Special evaluators chosen by material signature, and the evaluation entry.
#pragma once

#include <cstdint>

struct Board;
struct EvalRecord;

// Writes record->score from the side to move's view.
using EndgameHandler = void (*)(Board* board, EvalRecord* record);

struct EndgameEntry {
    uint64_t key;  // material key of the signature; 0 for bare kings and empty slots
    EndgameHandler handler;  // null in an empty slot
};

constexpr int ENDGAME_SIGNATURE_COUNT = 48;
constexpr uint64_t ENDGAME_TABLE_CAPACITY = 2048;

// A fixed array of which the first endgame_mask + 1 slots are in use.
extern EndgameEntry endgame_table[ENDGAME_TABLE_CAPACITY];
extern uint64_t endgame_mask;

// Builds the table from material_keys: the smallest power-of-two size from 16
// up in which every signature has a slot of its own.
void init_endgame_table();

// The static score of the global board for the side to move, through the
// signature's evaluator when its material has one, else the full evaluation.
int32_t evaluate_position(EvalRecord* record);

// One signature: the pieces besides the kings as letters (N B R Q P) for
// each side, and its evaluator.
struct EndgameSignature {
    const char* white;
    const char* black;
    EndgameHandler handler;
};
extern const EndgameSignature endgame_signatures[ENDGAME_SIGNATURE_COUNT];
uint64_t signature_material_key(const EndgameSignature& signature);

void eval_known_draw(Board* board, EvalRecord* record);
void eval_kqk_white(Board* board, EvalRecord* record);
void eval_kqk_black(Board* board, EvalRecord* record);
void eval_krk_white(Board* board, EvalRecord* record);
void eval_krk_black(Board* board, EvalRecord* record);
void eval_kbbk_white(Board* board, EvalRecord* record);
void eval_kbbk_black(Board* board, EvalRecord* record);
void eval_kbnk_white(Board* board, EvalRecord* record);
void eval_kbnk_black(Board* board, EvalRecord* record);
void eval_krnk_white(Board* board, EvalRecord* record);
void eval_krnk_black(Board* board, EvalRecord* record);
void eval_krbk_white(Board* board, EvalRecord* record);
void eval_krbk_black(Board* board, EvalRecord* record);
void eval_knkp(Board* board, EvalRecord* record);
void eval_kpkn(Board* board, EvalRecord* record);
void eval_kbkp(Board* board, EvalRecord* record);
void eval_kpkb(Board* board, EvalRecord* record);
void eval_kbkr(Board* board, EvalRecord* record);
void eval_krkb(Board* board, EvalRecord* record);
void eval_knkr(Board* board, EvalRecord* record);
void eval_krkn(Board* board, EvalRecord* record);
void eval_krbkr(Board* board, EvalRecord* record);
void eval_krnkr(Board* board, EvalRecord* record);
void eval_krkrb(Board* board, EvalRecord* record);
void eval_krkrn(Board* board, EvalRecord* record);
void eval_kpk_white(Board* board, EvalRecord* record);
void eval_kpk_black(Board* board, EvalRecord* record);
void eval_kqkqb(Board* board, EvalRecord* record);
void eval_kqkqn(Board* board, EvalRecord* record);
void eval_kqbkq(Board* board, EvalRecord* record);
void eval_kqnkq(Board* board, EvalRecord* record);
void eval_kbnkb(Board* board, EvalRecord* record);
void eval_kbnkn(Board* board, EvalRecord* record);
void eval_kbkbn(Board* board, EvalRecord* record);
void eval_knkbn(Board* board, EvalRecord* record);
