#include "uci/book.h"

#if TORVANE_WITH_BOOK

#include "board/castling.h"
#include "board/legality.h"
#include "board/move_database.h"
#include "board/position.h"
#include "platform/os_layer.h"
#include "uci/control.h"
#include "uci/output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t book_random_state = 0x9E3779B9u;

char default_book_name[1024];
char book_var_list[1024];
char book_option_line[1024];

constexpr std::string_view OPTION_LINE_START = "option name Opening Book type combo default ";
constexpr std::string_view VAR_WORD = " var ";

// Offsets past 2 GB need the 64-bit seek of each platform.
bool seek_book(FILE* file, int64_t offset, int origin) {
#ifdef _WIN32
    return _fseeki64(file, offset, origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}

int64_t tell_book(FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<int64_t>(ftello(file));
#endif
}

void close_book() {
    if (engine_control.book_file) std::fclose(engine_control.book_file);
    engine_control.book_file = nullptr;
}

void set_book_file_name(std::string_view name) {
    size_t length = std::min(name.size(), sizeof engine_control.book_file_name - 1);
    std::memcpy(engine_control.book_file_name, name.data(), length);
    engine_control.book_file_name[length] = '\0';
}

// A name as "setoption" may give it: a file name alone, no path and no way out of
// the program's folder.
bool is_plain_book_name(std::string_view name) {
    if (name.empty() || name.size() > BOOK_NAME_LIMIT) return false;
    if (name.find_first_of("/\\:") != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    return name.ends_with(".bin");
}

std::vector<FolderFile> listable_books(const std::string& folder, const char* pattern) {
    std::vector<FolderFile> files = list_folder_files(folder, pattern);
    // A line end or other control byte in a name would break the option line,
    // and no "setoption" line could name the file back.
    std::erase_if(files, [](const FolderFile& file) {
        return file.name.size() > BOOK_NAME_LIMIT ||
               std::any_of(file.name.begin(), file.name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    });
    return files;
}

// The largest file holding at least one whole entry replaces `chosen` when it is
// larger than every earlier one; the first listed wins among equal sizes.
void choose_largest(const std::vector<FolderFile>& files, std::string& chosen) {
    uint64_t largest = 0;
    for (const FolderFile& file : files) {
        if (file.size < static_cast<uint64_t>(BOOK_ENTRY_SIZE) || file.size <= largest) continue;
        largest = file.size;
        chosen = file.name;
    }
}

void copy_text(char* target, size_t capacity, const std::string& text) {
    size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// " var <name>" for each file in listing order; a name that would push the option
// line past its limit is left out. The default's own entry always has room.
std::string build_var_list(const std::vector<FolderFile>& files, const std::string& default_name) {
    size_t used = OPTION_LINE_START.size() + default_name.size();
    size_t reserved = default_name.empty() ? 0 : VAR_WORD.size() + default_name.size();
    std::string vars;
    for (const FolderFile& file : files) {
        size_t entry = VAR_WORD.size() + file.name.size();
        bool is_default = !default_name.empty() && file.name == default_name;
        if (is_default) {
            reserved = 0;
        } else if (used + reserved + entry > BOOK_OPTION_LINE_LIMIT) {
            continue;
        }
        vars.append(VAR_WORD);
        vars.append(file.name);
        used += entry;
    }
    return vars;
}

uint32_t read_big_endian(FILE* file, int bytes, bool& ended) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        int byte = std::fgetc(file);
        if (byte == EOF) ended = true;
        value = (value << 8) | static_cast<uint32_t>(byte & 0xFF);
    }
    return value;
}

}  // namespace

bool open_book_file(const std::string& folder, std::string_view name) {
    std::string path = folder + std::string(name);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    int64_t size = seek_book(file, 0, SEEK_END) ? tell_book(file) : -1;
    if (size < BOOK_ENTRY_SIZE) {
        std::fclose(file);
        return false;
    }
    close_book();
    engine_control.book_file = file;
    engine_control.book_last_index = size / BOOK_ENTRY_SIZE - 1;
    return true;
}

void announce_books() {
    std::string folder = program_folder();
    std::vector<FolderFile> files = listable_books(folder, "*.bin");
    std::string chosen;
    choose_largest(files, chosen);
    // Without a file that holds an entry there is no book to offer: a combo
    // whose default is none of its values would be no valid option line.
    if (chosen.empty()) {
        engine_control.own_book.store(0);
        engine_control.book_file_name[0] = '\0';
        close_book();
        return;
    }
    send_line("option name OwnBook type check default true");
    // Announced as on, so it is on.
    engine_control.own_book.store(1);

    choose_largest(listable_books(folder, "Torvane*.bin"), chosen);
    copy_text(default_book_name, sizeof default_book_name, chosen);
    copy_text(book_var_list, sizeof book_var_list, build_var_list(files, chosen));
    copy_text(book_option_line, sizeof book_option_line,
              std::string(OPTION_LINE_START) + default_book_name + book_var_list);

    set_book_file_name(chosen);
    close_book();
    open_book_file(folder, chosen);
    send_line(book_option_line);
}

void open_book(std::string_view name) {
    std::string folder = program_folder();
    bool listed = false;
    if (is_plain_book_name(name)) {
        for (const FolderFile& file : listable_books(folder, "*.bin")) listed = listed || file.name == name;
    }
    if (!listed) {
        send_info_string(std::string("Opening Book not found: ") + std::string(name));
        return;
    }
    if (!open_book_file(folder, name)) {
        send_info_string(std::string("Opening Book has no entries: ") + std::string(name));
        return;
    }
    set_book_file_name(name);
}

void read_book_entry(int64_t index, BookEntry& entry) {
    FILE* file = engine_control.book_file;
    bool ended = !seek_book(file, index * BOOK_ENTRY_SIZE, SEEK_SET);
    uint64_t high = read_big_endian(file, 4, ended);
    uint64_t low = read_big_endian(file, 4, ended);
    entry.key = high << 32 | low;
    entry.book_move = static_cast<int32_t>(read_big_endian(file, 2, ended));
    entry.weight = static_cast<int32_t>(read_big_endian(file, 2, ended));
    entry.learn_high = static_cast<int32_t>(read_big_endian(file, 2, ended));
    entry.learn_low = static_cast<int32_t>(read_big_endian(file, 2, ended));
    // Past the end nothing matches: such an entry ends every collection.
    if (ended) entry.key = ~0ULL;
}

Move* decode_book_move(int32_t book_move) {
    int to = book_move & 63;
    int from = (book_move >> 6) & 63;
    int promotion = (book_move >> 12) & 7;
    uint8_t mover = board.squares[from];
    uint8_t target = board.squares[to];
    if (mover == NO_PIECE || promotion > QUEEN) return nullptr;
    bool own_target = target != NO_PIECE && piece_colour(target) == piece_colour(mover);
    int captured = own_target ? 0 : piece_type(target);
    bool onto_last_rank = square_rank(to) == 0 || square_rank(to) == 7;
    bool promotes = piece_type(mover) == PAWN && onto_last_rank;
    if (promotes != (promotion != 0)) return nullptr;

    Move* base = move_lookup[from][to][mover];
    if (!base) return nullptr;
    int64_t offset = promotes ? (promotion - 1) + 4 * captured : captured;
    int64_t index = (base - move_database) + offset;
    if (index < 0 || index >= MOVE_DATABASE_SIZE) return nullptr;
    Move* move = &move_database[index];
    // The king onto its own rook reaches a castling record through the lookup alias;
    // in a Chess960 position that record may castle with another rook than this one.
    if (move->kind == MOVE_CASTLE) {
        const CastleRule& rule = castle_rules[move->index];
        return own_target && rule.rook_from == to ? move : nullptr;
    }
    if (own_target || move->from != from || move->to != to) return nullptr;
    return move;
}

int collect_book_candidates(BookCandidate* candidates) {
    if (!engine_control.book_file) return 0;
    const uint64_t key = board.key;
    const int64_t last = engine_control.book_last_index;
    BookEntry entry{};
    int64_t lo = 0;
    int64_t hi = last;
    while (lo < hi) {
        int64_t mid = lo + (hi - lo) / 2;
        read_book_entry(mid, entry);
        if (entry.key < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    int count = 0;
    for (int64_t index = lo; index <= last && count < MAX_BOOK_CANDIDATES; ++index) {
        read_book_entry(index, entry);
        if (entry.key != key) break;
        Move* move = decode_book_move(entry.book_move);
        // Book files come from outside: only a move of the legal list is played.
        if (!move || !is_legal_move(move)) continue;
        candidates[count++] = {move, entry.weight};
    }
    return count;
}

Move* pick_book_candidate(const BookCandidate* candidates, int count, uint32_t r) {
    uint64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += static_cast<uint32_t>(candidates[i].weight);
        if (sum > r) return candidates[i].move;
    }
    return nullptr;
}

Move* probe_book() {
    BookCandidate candidates[MAX_BOOK_CANDIDATES];
    int count = collect_book_candidates(candidates);
    uint32_t total = 0;
    for (int i = 0; i < count; ++i) total += static_cast<uint32_t>(candidates[i].weight);
    if (total == 0) return nullptr;
    // Draws at or above the last whole multiple of total are redrawn, so every r is
    // equally likely.
    constexpr uint64_t range = 1ULL << 32;
    const uint64_t limit = range - range % total;
    uint64_t draw = next_book_random();
    while (draw >= limit) draw = next_book_random();
    return pick_book_candidate(candidates, count, static_cast<uint32_t>(draw % total));
}

void seed_book_random(uint32_t seed) { book_random_state = seed ? seed : 0x9E3779B9u; }

// xorshift32: a full-period 32-bit generator; its state never becomes 0.
uint32_t next_book_random() {
    uint32_t x = book_random_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    book_random_state = x;
    return x;
}

#endif
