// The principal-variation alpha-beta search below the root.
#pragma once

// A node at ply 2 or deeper of the global board.
int search_node(int ply, int depth, int alpha, int beta);
// The position after one root move.
int search_ply_one(int depth, int alpha, int beta);
