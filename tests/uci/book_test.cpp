// The opening book against the shared sample book and against small books written
// here: the binary search, move decoding, the weighted choice and hostile files.
#include "board/fen.h"
#include "board/initialise.h"
#include "board/legality.h"
#include "board/move_database.h"
#include "board/move_text.h"
#include "board/position.h"
#include "uci/book.h"
#include "uci/control.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if TORVANE_WITH_BOOK

namespace {

namespace fs = std::filesystem;

// This FEN stops after the four fields that describe the position, without move counters. Two of
// the castling cases below add "0 1", so the tests use both forms.
const std::string START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// One book entry before it is turned into bytes. The order of the fields is the order in which
// encode writes them.
struct RawEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

// Book move bits from text such as "e2e4" or "a7b8n".
uint16_t book_move_bits(const std::string& text) {
    // Squares count from a1 = 0 along the rank, then upwards, to h8 = 63: e2 is 4 + 8 * 1 = 12 and
    // e4 is 4 + 8 * 3 = 28.
    int from = (text[0] - 'a') + 8 * (text[1] - '1');
    int to = (text[2] - 'a') + 8 * (text[3] - '1');
    int promotion = 0;
    // The place in "nbrq" plus one gives n = 1, b = 2, r = 3, q = 4. A text of four characters
    // keeps 0, no promotion.
    if (text.size() > 4) promotion = static_cast<int>(std::string("nbrq").find(text[4])) + 1;
    // The target takes bits 0 to 5, the origin bits 6 to 11 and the promotion the bits from 12 up.
    // For "a7b8n" that is 57 | 48 << 6 | 1 << 12 = 0x1C39.
    return static_cast<uint16_t>(to | from << 6 | promotion << 12);
}

// Writes the entries in the order given and does not sort them. The book is read by binary search,
// so a caller with different keys must pass them in ascending order.
std::string encode(const std::vector<RawEntry>& entries) {
    std::string bytes;
    for (const RawEntry& entry : entries) {
        // The most significant byte goes first, by shifting, so the file is big-endian whatever
        // the byte order of the machine running the test.
        for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(entry.key >> shift));
        bytes.push_back(static_cast<char>(entry.move >> 8));
        bytes.push_back(static_cast<char>(entry.move));
        bytes.push_back(static_cast<char>(entry.weight >> 8));
        bytes.push_back(static_cast<char>(entry.weight));
        // Four zero bytes fill the entry up: 8 for the key, 2 for the move, 2 for the weight and
        // these 4 make 16.
        bytes.append(4, '\0');
    }
    return bytes;
}

// Sets up the global board as well as returning its key, and several tests call it for that effect
// alone. A refused FEN is a non-fatal failure, and the key returned is then that of whatever the
// board holds.
uint64_t key_of(const std::string& fen) {
    EXPECT_TRUE(set_position_from_fen(fen)) << fen;
    return board.key;
}

// Lists the candidates for the position now on the board from the book now open, in the order the
// engine collected them, so both must be set up before the call.
std::vector<std::pair<std::string, int>> candidate_list() {
    BookCandidate candidates[MAX_BOOK_CANDIDATES];
    int count = collect_book_candidates(candidates);
    std::vector<std::pair<std::string, int>> list;
    for (int i = 0; i < count; ++i) list.emplace_back(move_to_text(candidates[i].move), candidates[i].weight);
    return list;
}

// Each test gets a folder of its own and starts with no book open. The open book and the Chess960
// option are global engine state, so they are reset around every test.
class BookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The flag is asked first because another suite in the same program may already have
        // initialised the engine.
        if (!engine_control.engine_initialised.load()) initialise_engine();
    }

    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("torvane-book-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        // The castling tests expect the king's own target, such as e1g1. In UCI, Chess960 mode
        // writes castling as the king moving to its rook's square, so the option must be off.
        engine_control.uci_chess960.store(0);
    }

    void TearDown() override {
        // The file is closed before its folder is removed, since Windows does not delete a file
        // that is still open. Clearing the pointer keeps the next test from closing it again or
        // probing it.
        if (engine_control.book_file) std::fclose(engine_control.book_file);
        engine_control.book_file = nullptr;
        // With an error code remove_all does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Writes the bytes as a book file and opens it; false when it is no book.
    bool open_written(const std::string& bytes, const std::string& name = "test.bin") {
        // The stream is a temporary that ends with this statement, so the bytes are flushed and
        // the file closed before the book is opened below.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return open_book_file(folder_.string() + "/", name);
    }

    bool open_sample() {
        // Reading the file first makes a missing sample fail with its path instead of just
        // returning false.
        if (read_test_data("books/small.bin").empty()) return false;
        return open_book_file(test_data_path("books/"), "small.bin");
    }

    fs::path folder_;
};

TEST_F(BookTest, SampleBookGivesTheListedMovesAndWeights) {
    ASSERT_TRUE(open_sample());
    const std::vector<std::string> probes = test_data_lines("books/small-probes.tsv");
    ASSERT_FALSE(probes.empty());
    int positions = 0;
    for (const std::string& line : probes) {
        std::istringstream fields(line);
        std::string fen, key_hex, count_text, moves;
        std::getline(fields, fen, '\t');
        std::getline(fields, key_hex, '\t');
        std::getline(fields, count_text, '\t');
        std::getline(fields, moves, '\t');
        // The key is compared before any move, so a wrong key shows up as such and not as missing
        // book moves. The call also puts the position on the board for the probes below.
        ASSERT_EQ(key_of(fen), std::stoull(key_hex, nullptr, 16)) << fen;
        std::vector<std::pair<std::string, int>> expected;
        std::istringstream words(moves);
        for (std::string word; words >> word;) {
            // A lone "-" stands for a position without book moves. It leaves the expected list
            // empty, and probe_book must then return null.
            if (word == "-") continue;
            size_t colon = word.find(':');
            expected.emplace_back(word.substr(0, colon), std::stoi(word.substr(colon + 1)));
        }
        // Checks the data line against itself: the moves parsed must be as many as its count field
        // says.
        ASSERT_EQ(expected.size(), std::stoul(count_text)) << line;
        std::vector<std::pair<std::string, int>> found = candidate_list();
        // Both lists are sorted because only the moves and weights matter here, not their order.
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << fen;
        // The choice among several candidates is random, so only its legality is checked.
        Move* chosen = probe_book();
        if (expected.empty()) {
            EXPECT_EQ(chosen, nullptr) << fen;
        } else {
            ASSERT_NE(chosen, nullptr) << fen;
            EXPECT_TRUE(is_legal_move(chosen)) << fen;
        }
        ++positions;
    }
    // Keeps a shortened probe file from passing with hardly any positions tested.
    EXPECT_GE(positions, 6);
}

// The smallest and the largest key lie at the ends of the binary search, where a bound that is off
// by one would miss them.
TEST_F(BookTest, FirstAndLastEntriesOfTheFileAreFound) {
    const std::vector<std::pair<std::string, std::string>> positions = {
        {START_FEN, "e2e4"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", "c7c5"},
        {"rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "g1f3"},
        {"4k3/8/8/8/8/8/8/4K2R w K -", "h1h8"},
    };
    std::vector<RawEntry> entries;
    for (const auto& [fen, move] : positions) entries.push_back({key_of(fen), book_move_bits(move), 5});
    // Keys are hashes, so the order of the list above says nothing about theirs.
    std::sort(entries.begin(), entries.end(), [](const RawEntry& a, const RawEntry& b) { return a.key < b.key; });
    ASSERT_TRUE(open_written(encode(entries)));
    // The index counts from 0, so four entries end at 3.
    EXPECT_EQ(engine_control.book_last_index, 3);
    for (const auto& [fen, move] : positions) {
        key_of(fen);
        Move* chosen = probe_book();
        ASSERT_NE(chosen, nullptr) << fen;
        EXPECT_STREQ(move_to_text(chosen), move.c_str()) << fen;
    }
    // The last listed position without its rook has a key that is not in the book, so the search
    // must end with no move.
    key_of("4k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(probe_book(), nullptr);
}

// No different key follows this run of equal ones, so collecting has to stop at the last entry of
// the file.
TEST_F(BookTest, EveryEntryOfAKeyEndingTheFileIsACandidate) {
    uint64_t key = key_of(START_FEN);
    ASSERT_TRUE(open_written(encode({{key, book_move_bits("e2e4"), 2},
                                     {key, book_move_bits("d2d4"), 3},
                                     {key, book_move_bits("g1f3"), 4}})));
    std::vector<std::pair<std::string, int>> expected = {{"e2e4", 2}, {"d2d4", 3}, {"g1f3", 4}};
    EXPECT_EQ(candidate_list(), expected);
}

// The book writes castling as the king moving to its own rook's square. The first four records of
// move_database are the castlings: White short and long, then Black short and long.
TEST_F(BookTest, CastlingEntriesBecomeTheCastlingRecords) {
    struct Case {
        const char* fen;
        const char* book_move;
        int record;
        const char* text;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1h1", 0, "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1a1", 1, "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8h8", 2, "e8g8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8a8", 3, "e8c8"},
    };
    for (const Case& c : cases) {
        uint64_t key = key_of(c.fen);
        ASSERT_TRUE(open_written(encode({{key, book_move_bits(c.book_move), 1}})));
        key_of(c.fen);
        Move* chosen = probe_book();
        ASSERT_NE(chosen, nullptr) << c.book_move;
        // Compares addresses, because the text alone would not tell the castling record from
        // another record printed the same way.
        EXPECT_EQ(chosen, &move_database[c.record]) << c.book_move;
        EXPECT_STREQ(move_to_text(chosen), c.text);
    }
}

// A castling record counts only when the rook of its rule stands on the entry's
// target square: with rooks on g1 and h1 and the right for the g1 rook, e1h1 names
// no move of the position.
TEST_F(BookTest, CastlingEntryCountsOnlyForTheRookOfItsRule) {
    struct Case {
        const char* fen;
        const char* book_move;
        int record;  // -1: no book move
    };
    // The first two cases share one position, where only the g1 rook has the right: e1h1 gives
    // nothing and e1g1 gives record 0. The third mirrors the refusal for Black on the queen's
    // side, and the last is ordinary castling.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", "e1h1", -1},
        {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", "e1g1", 0},
        {"rr2k3/8/8/8/8/8/8/4K3 b b - 0 1", "e8a8", -1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1h1", 0},
    };
    for (const Case& c : cases) {
        uint64_t key = key_of(c.fen);
        ASSERT_TRUE(open_written(encode({{key, book_move_bits(c.book_move), 1}})));
        key_of(c.fen);
        Move* expected = c.record < 0 ? nullptr : &move_database[c.record];
        EXPECT_EQ(probe_book(), expected) << c.fen << " " << c.book_move;
    }
}

TEST_F(BookTest, CapturePromotionEntrySelectsTheKnightTakingTheRook) {
    const std::string fen = "1r2k3/P7/8/8/8/8/8/4K3 w - -";
    uint64_t key = key_of(fen);
    ASSERT_TRUE(open_written(encode({{key, book_move_bits("a7b8n"), 1}})));
    key_of(fen);
    Move* chosen = probe_book();
    ASSERT_NE(chosen, nullptr);
    // The pawn's records for a7 to b8 come in groups of four promotions for each captured piece,
    // the knight being 0. The text "a7b8n" does not show the captured rook, so the record itself
    // is checked.
    EXPECT_EQ(chosen, move_lookup[A7][B8][PAWN] + 0 + 4 * ROOK);
    EXPECT_STREQ(move_to_text(chosen), "a7b8n");
}

TEST(BookChoice, RunningSumMustExceedTheDraw) {
    Move* first = &move_database[100];
    Move* second = &move_database[200];
    // The running sums are 1, 1 and 4. Draw 0 is below 1 and picks the first; draws 1 to 3 are
    // not, and the null entry of weight 0 adds nothing, so they reach the second.
    const BookCandidate candidates[] = {{first, 1}, {nullptr, 0}, {second, 3}};
    EXPECT_EQ(pick_book_candidate(candidates, 3, 0), first);
    for (uint32_t r = 1; r <= 3; ++r) EXPECT_EQ(pick_book_candidate(candidates, 3, r), second) << r;
}

TEST_F(BookTest, ChoiceFollowsTheWeights) {
    uint64_t key = key_of(START_FEN);
    ASSERT_TRUE(open_written(encode({{key, book_move_bits("e2e4"), 1},
                                     {key, book_move_bits("d2d4"), 0},
                                     {key, book_move_bits("c2c4"), 3}})));
    key_of(START_FEN);
    int e4 = 0;
    int c4 = 0;
    // With weights 1 and 3, about 1000 of the 4000 draws should be e2e4. The spread is about 27,
    // so the bounds of 800 and 1200 leave ample room for chance, while even odds would give about
    // 2000.
    for (int i = 0; i < 4000; ++i) {
        std::string text = move_to_text(probe_book());
        ASSERT_NE(text, "d2d4");
        (text == "e2e4" ? e4 : c4) += 1;
    }
    // One in four against three in four, far from even odds.
    EXPECT_GT(e4, 800);
    EXPECT_LT(e4, 1200);
    EXPECT_EQ(e4 + c4, 4000);
}

TEST_F(BookTest, HostileBooksNeverGiveAnIllegalMove) {
    uint64_t start = key_of(START_FEN);
    std::vector<RawEntry> many;
    for (int i = 0; i < 300; ++i) many.push_back({start, book_move_bits(i % 2 ? "e2e4" : "g1f3"), 7});

    // Pinned bishop on d2: its move exposes the king.
    const std::string pinned_fen = "4k3/8/8/b7/8/8/3B4/4K3 w - -";
    uint64_t pinned = key_of(pinned_fen);

    struct Case {
        const char* what;
        std::string fen;
        std::string bytes;
        std::vector<std::string> allowed;  // empty: no book move
    };
    // Among the moves that do not fit, e2e5 is too long for a pawn, g1e2 lands on White's own
    // pawn, e2e3q promotes off the last rank and e1h1 castles through pieces. 0xFFFF is h8 to h8
    // with promotion value 7, which no letter has. The 17-byte file is one whole entry and a stray
    // byte, and its entry must still be found.
    const Case cases[] = {
        {"all weights 0", START_FEN, encode({{start, book_move_bits("e2e4"), 0}, {start, book_move_bits("d2d4"), 0}}), {}},
        {"300 entries for one key", START_FEN, encode(many), {"e2e4", "g1f3"}},
        {"move from an empty square", START_FEN,
         encode({{start, book_move_bits("e4e5"), 9}, {start, book_move_bits("d2d4"), 1}}), {"d2d4"}},
        {"moves that do not fit the position", START_FEN,
         encode({{start, book_move_bits("e2e5"), 5}, {start, book_move_bits("g1e2"), 5},
                 {start, book_move_bits("e2e3q"), 5}, {start, book_move_bits("e1h1"), 5},
                 {start, 0xFFFF, 5}}),
         {}},
        {"a pinned piece's move", pinned_fen, encode({{pinned, book_move_bits("d2e3"), 5}}), {}},
        {"17-byte file", START_FEN, encode({{start, book_move_bits("e2e4"), 1}}) + "x", {"e2e4"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(open_written(c.bytes)) << c.what;
        // Needed for each case, since the board still holds the pinned position or that of the
        // case before.
        key_of(c.fen);
        EXPECT_LE(candidate_list().size(), static_cast<size_t>(MAX_BOOK_CANDIDATES)) << c.what;
        // Repeated because the choice is random and one probe could miss a bad candidate. Where no
        // move is allowed, a single probe settles it.
        for (int i = 0; i < 50; ++i) {
            Move* chosen = probe_book();
            if (c.allowed.empty()) {
                EXPECT_EQ(chosen, nullptr) << c.what;
                break;
            }
            ASSERT_NE(chosen, nullptr) << c.what;
            EXPECT_TRUE(is_legal_move(chosen)) << c.what;
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), move_to_text(chosen)), c.allowed.end())
                << c.what << ": " << move_to_text(chosen);
        }
    }
}

TEST_F(BookTest, FileWithoutOneWholeEntryIsNoBook) {
    ASSERT_TRUE(open_sample());
    FILE* sample = engine_control.book_file;
    // Ten bytes and none at all are both less than the 16 of one entry.
    EXPECT_FALSE(open_written(std::string(10, 'x'), "short.bin"));
    EXPECT_FALSE(open_written("", "empty.bin"));
    // The book that was open stays.
    EXPECT_EQ(engine_control.book_file, sample);
    // Probing shows that the sample can still be read, not merely that its pointer was kept.
    key_of(START_FEN);
    EXPECT_NE(probe_book(), nullptr);
}

TEST_F(BookTest, NoBookFileGivesNoMove) {
    key_of(START_FEN);
    // States the precondition: TearDown of an earlier test must have left no book open.
    ASSERT_EQ(engine_control.book_file, nullptr);
    EXPECT_EQ(probe_book(), nullptr);
}

}  // namespace

#endif
