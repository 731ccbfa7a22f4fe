// Long-algebraic text of a move record.
#pragma once

struct Move;

extern char move_text[6];

// Writes the move's text into move_text and returns it; null gives "0000".
const char* move_to_text(const Move* move);
