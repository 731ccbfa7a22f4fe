#include "board/move_database.h"

Move move_database[MOVE_DATABASE_SIZE];
Move* move_lookup[64][64][15];

void build_move_database() {}
