// The opening book: Polyglot ".bin" files in the program's folder, read entry by
// entry from disk at every probe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Move;

#if TORVANE_WITH_BOOK

inline constexpr int64_t BOOK_ENTRY_SIZE = 16;
inline constexpr int MAX_BOOK_CANDIDATES = 256;
inline constexpr size_t BOOK_OPTION_LINE_LIMIT = 1023;
inline constexpr size_t BOOK_NAME_LIMIT = 259;

// One 16-byte entry as read; every field is stored big-endian in the file.
struct BookEntry {
    uint64_t key;
    int32_t book_move;  // to in bits 0-5, from in bits 6-11, promotion in bits 12-14
    int32_t weight;
    int32_t learn_high;
    int32_t learn_low;
};

struct BookCandidate {
    Move* move;
    int32_t weight;
};

// The "uci" answer's book step: lists the ".bin" files of the program's folder,
// opens the default one and prints the "OwnBook" and "Opening Book" lines, or
// nothing (and no book) when no such file holds one whole entry.
void announce_books();

// Opens the named book of the program's folder. A name that is not a plain ".bin"
// file name of that folder, or a file without one whole entry, is refused with an
// "info string" line and the current book stays.
void open_book(std::string_view name);

// Opens folder + name as the book file, keeping its name as it is; false (and
// the current book kept) when the file cannot be read or holds no whole entry.
bool open_book_file(const std::string& folder, std::string_view name);

// Reads entry `index` of the open book; past the end of the file the key reads as
// all ones.
void read_book_entry(int64_t index, BookEntry& entry);

// The move record of a book move in the current position, or null when the move
// cannot be a move of that position.
Move* decode_book_move(int32_t book_move);

// The legal book moves of the current position with their weights, at most
// MAX_BOOK_CANDIDATES of them; returns their number.
int collect_book_candidates(BookCandidate* candidates);

// The first candidate whose running weight sum exceeds r (0 <= r < total weight).
Move* pick_book_candidate(const BookCandidate* candidates, int count, uint32_t r);

// A book move for the position of the global board, chosen with odds in
// proportion to the weights, or null.
Move* probe_book();

// The generator of the weighted choice, seeded once at start-up.
void seed_book_random(uint32_t seed);
uint32_t next_book_random();

#endif
