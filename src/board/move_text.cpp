#include "board/move_text.h"

char move_text[6];

const char* move_to_text(const Move*) { return "0000"; }
