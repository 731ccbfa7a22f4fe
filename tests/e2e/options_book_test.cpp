// "uci", "isready", "setoption" and the opening book end to end: the engine copied
// into a folder of its own, with and without ".bin" files beside it.
#include "answer_support.h"
#include "support/engine_driver.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Both FENs end after the en-passant field. polyglot_key reads the first three fields, and
// CASTLING_FEN also goes to the engine as it stands, without move counters.
const std::string START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const std::string CASTLING_FEN = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq -";
// search() looks for this exact line to tell a book move from a searched one. If the text differed
// from the engine's, a book answer would be taken for a search and the wait for the statistics
// line would fail.
const std::string BOOK_MOVE_LINE = "info string Torvane Book Move!";

// The Polyglot key of a FEN without an en-passant square, computed apart from the engine.
uint64_t polyglot_key(const std::string& fen) {
    // Loaded on the first call and kept for later ones. The largest index used below is 780, so
    // the table needs at least 781 entries.
    static const std::vector<uint64_t> random64 = polyglot_random_table();
    std::istringstream fields(fen);
    std::string placement, side, castling;
    fields >> placement >> side >> castling;
    uint64_t key = 0;
    // A FEN lists rank 8 first, so the walk starts at a8 (rank 7, file 0) and goes down one rank
    // at each slash.
    int rank = 7;
    int file = 0;
    for (char c : placement) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            // A digit stands for that many empty squares, which add nothing to the key.
            file += c - '0';
        } else {
            // Kinds alternate black and white in the order pawn, knight, bishop, rook, queen,
            // king: black pawn 0, white pawn 1, black knight 2, up to white king 11. For 'N', find
            // gives 1, doubled to 2, and the upper case makes it 3.
            int kind = 2 * static_cast<int>(std::string("pnbrqk").find(static_cast<char>(std::tolower(c))));
            if (std::isupper(static_cast<unsigned char>(c))) ++kind;
            // Twelve kinds of 64 squares fill the indices 0 to 767. A white king on e1 is 64 * 11
            // + 8 * 0 + 4 = 708.
            key ^= random64[64 * kind + 8 * rank + file];
            ++file;
        }
    }
    const std::string rights = "KQkq";
    // The rights K, Q, k and q take the indices 768 to 771 in that order. A "-" or a rook's file
    // letter such as G matches none of them and leaves the key as it is.
    for (size_t i = 0; i < rights.size(); ++i) {
        if (castling.find(rights[i]) != std::string::npos) key ^= random64[768 + i];
    }
    // White to move is hashed in, black to move is not. The indices 772 to 779 between the rights
    // and this one belong to the en-passant files, which this function does not handle.
    if (side == "w") key ^= random64[780];
    return key;
}

// Packs a move as a Polyglot book stores it: target square in bits 0 to 5, origin in bits 6 to 11,
// squares counted from a1 = 0. For e2e4 the origin is 12 and the target 28, giving 28 | 12 << 6 =
// 796. A fifth character, a promotion piece, is not read, so such moves cannot be written with it.
uint16_t book_move_bits(const std::string& text) {
    int from = (text[0] - 'a') + 8 * (text[1] - '1');
    int to = (text[2] - 'a') + 8 * (text[3] - '1');
    return static_cast<uint16_t>(to | from << 6);
}

// One book entry in readable form; book_bytes turns it into 16 bytes. Castling is given as the
// king moving onto its own rook, such as e1h1.
struct RawEntry {
    uint64_t key;
    std::string move;
    uint16_t weight;
};

// Builds the content of a book file. The entries are taken by value because they are sorted here:
// a Polyglot book is ordered by key so that a reader can search it by halves. Entries with equal
// keys may end up in any order, so a test must not depend on the order it lists them in.
std::string book_bytes(std::vector<RawEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const RawEntry& a, const RawEntry& b) { return a.key < b.key; });
    std::string bytes;
    for (const RawEntry& entry : entries) {
        // Numbers are stored with the high byte first, whatever the byte order of the machine: a
        // key of eight bytes, then move and weight of two bytes each.
        for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(entry.key >> shift));
        uint16_t move = book_move_bits(entry.move);
        for (uint16_t half : {move, entry.weight}) {
            bytes.push_back(static_cast<char>(half >> 8));
            bytes.push_back(static_cast<char>(half));
        }
        // The four-byte learn field stays zero and brings the entry to 8 + 2 + 2 + 4 = 16 bytes.
        bytes.append(4, '\0');
    }
    return bytes;
}

std::string sample_book() { return read_test_data("books/small.bin"); }

// Sends "uci" and returns the lines up to and including "uciok", or an empty list after recording
// a failure. The command also changes the engine: it looks at the book files again and resets
// options, so several tests call this for its effect and not for the answer.
std::vector<std::string> uci_answer(EngineProcess& engine) {
    engine.send("uci");
    auto lines = engine.read_until("uciok", 20s * engine_slowness());
    EXPECT_TRUE(lines.has_value()) << "no uciok";
    return lines.value_or(std::vector<std::string>{});
}

// The Linux 32-bit builds carry no book; they say so in their version text.
bool has_book(const std::vector<std::string>& answer) {
    // With no answer there is nothing to judge by; uci_answer has already recorded the failure.
    if (answer.empty()) return false;
    const std::string& id = answer.front();
    return !id.ends_with(" linux") && !id.ends_with(" arm");
}

// Takes the version from the engine's own first line, so the tests need no fixed version. If the
// prefix is missing the result is "", and a comparison with answer_without_book then fails at its
// first line.
std::string version_of(const std::vector<std::string>& answer) {
    const std::string prefix = "id name Torvane ";
    return !answer.empty() && answer.front().starts_with(prefix) ? answer.front().substr(prefix.size()) : "";
}

// The nine lines expected from an engine that offers no book. With a book two more lines, OwnBook
// and Opening Book, stand at indices 4 and 5, right after Ponder, which makes eleven.
std::vector<std::string> answer_without_book(const std::string& version) {
    return {"id name Torvane " + version,
            "id author Pellorin",
            "option name Hash type spin default 64 min 2 max 1024",
            "option name Ponder type check default true",
            "option name UCI_ShowCurrLine type check default false",
            "option name UCI_Chess960 type check default false",
            "option name UCI_EngineAbout type string default Torvane " + version + " by Pellorin torvane.example",
            "option name Show Search Statistics type check default true",
            "uciok"};
}

// The default and the listed names of an "Opening Book" line.
struct BookOption {
    std::string default_name;
    // A multiset, so that a name listed twice shows up in a comparison.
    std::multiset<std::string> names;
};

// Splits at " var " and not at blanks, because file names may hold blanks. An unexpected start is
// recorded as a failure and gives an empty option.
BookOption parse_book_option(const std::string& line) {
    const std::string start = "option name Opening Book type combo default ";
    BookOption option;
    EXPECT_TRUE(line.starts_with(start)) << line;
    if (!line.starts_with(start)) return option;
    std::string rest = line.substr(start.size());
    // From "b.bin var a.bin var b.bin" the first separator is at 5, so the default is the five
    // characters before it. Without a separator substr takes the whole rest as the default.
    size_t var = rest.find(" var ");
    option.default_name = rest.substr(0, var);
    while (var != std::string::npos) {
        size_t next = rest.find(" var ", var + 5);
        // The separator is five characters long. In the example above var is 5 and next is 15, so
        // the name starts at 10 and has 15 - 5 - 5 = 5 characters, "a.bin".
        option.names.insert(rest.substr(var + 5, next == std::string::npos ? std::string::npos : next - var - 5));
        var = next;
    }
    return option;
}

// Lines of one "go" up to its "bestmove". The statistics line that follows a
// searched move (the "uci" answer switched statistics on) is read and dropped.
std::vector<std::string> search(EngineProcess& engine, const std::string& position, const std::string& go) {
    engine.send(position);
    engine.send(go);
    auto lines = engine.read_until("bestmove", 60s * engine_slowness());
    EXPECT_TRUE(lines.has_value()) << "no bestmove after " << go;
    if (!lines) return {};
    // A book move has no statistics line after it, so waiting for one would run into the time
    // limit. After a search the line must be taken out here, or it would open the next answer and
    // upset tests that look at its first line.
    if (std::find(lines->begin(), lines->end(), BOOK_MOVE_LINE) == lines->end()) {
        EXPECT_TRUE(engine.read_until("info string QNodes = ", 20s * engine_slowness()));
    }
    return *lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A file without the ".bin" ending does not count as a book, so the answer is the plain nine
// lines.
TEST(UciAnswer, NineLinesWithoutBookFiles) {
    EngineProcess engine(EngineSetup{.copy_binary = true, .files = {{"notes.txt", "x"}}});
    std::vector<std::string> answer = uci_answer(engine);
    EXPECT_EQ(answer, answer_without_book(version_of(answer)));
}

// ".bin" files without one whole 16-byte entry are no book: with nothing else
// there is no book option, rather than a combo whose default is none of its
// values. A file that grows into a book, and shrinks again, is followed.
TEST(UciAnswer, NoBookLinesWhenNoFileHoldsAWholeEntry) {
    // Files of 0, 10 and 15 bytes are all shorter than one entry. The "Torvane-" name, which
    // otherwise wins over larger books, does not help the last one.
    EngineProcess engine(EngineSetup{.copy_binary = true,
                                     .files = {{"empty.bin", ""},
                                               {"ten.bin", std::string(10, '\1')},
                                               {"Torvane-small.bin", std::string(15, '\1')}}});
    std::vector<std::string> answer = uci_answer(engine);
    const std::string version = version_of(answer);
    EXPECT_EQ(answer, answer_without_book(version));

    const std::string book = engine.folder() + "/book.bin";
    // The temporary stream is closed at the end of the statement, so the whole 16-byte entry is in
    // the file before the next "uci" looks for it.
    std::ofstream(book, std::ios::binary) << book_bytes({{polyglot_key(START_FEN), "e2e4", 1}});
    answer = uci_answer(engine);
    if (has_book(answer)) {
        ASSERT_EQ(answer.size(), 11u);
        EXPECT_EQ(parse_book_option(answer[5]).default_name, "book.bin");
    }

    // Opening the stream truncates the file, which shrinks from 16 bytes to 10.
    std::ofstream(book, std::ios::binary) << std::string(10, '\1');
    EXPECT_EQ(uci_answer(engine), answer_without_book(version));
    // The shrunken book is closed: even with OwnBook on, "go" searches.
    engine.send("setoption name OwnBook value true");
    std::vector<std::string> lines = search(engine, "position startpos", "go depth 1");
    EXPECT_FALSE(contains(lines, BOOK_MOVE_LINE));
}

// The largest ".bin" file becomes the default; c.txt is larger still but has the wrong ending. An
// empty ".bin" file is listed as long as another file makes a book, though alone it brings no
// option line, as the test above shows.
TEST(UciAnswer, BookLinesListEveryFileWithTheLargestAsDefault) {
    EngineProcess engine(EngineSetup{.copy_binary = true,
                                     .files = {{"a.bin", std::string(1600, '\0')},
                                               {"b.bin", std::string(3200, '\0')},
                                               {"empty.bin", ""},
                                               {"c.txt", std::string(6400, '\0')}}});
    std::vector<std::string> answer = uci_answer(engine);
    std::string version = version_of(answer);
    if (!has_book(answer)) {
        EXPECT_EQ(answer, answer_without_book(version));
        return;
    }
    std::vector<std::string> expected = answer_without_book(version);
    ASSERT_EQ(answer.size(), 11u);
    EXPECT_EQ(answer[4], "option name OwnBook type check default true");
    BookOption option = parse_book_option(answer[5]);
    EXPECT_EQ(option.default_name, "b.bin");
    EXPECT_EQ(option.names, (std::multiset<std::string>{"a.bin", "b.bin", "empty.bin"}));
    // Removes the two book lines, indices 4 and 5; the nine left must match the answer of an
    // engine without a book.
    answer.erase(answer.begin() + 4, answer.begin() + 6);
    EXPECT_EQ(answer, expected);

    // The first answer has been cut by now, so two fresh ones are compared: asking again must
    // neither add nor reorder lines.
    std::vector<std::string> again = uci_answer(engine);
    answer = uci_answer(engine);
    EXPECT_EQ(again, answer);
}

// The name decides before the size: 32 bytes under a "Torvane-" name beat 16000 under another. The
// empty "Torvane-" file holds no entry and cannot become the default.
TEST(UciAnswer, TorvaneBookWinsOverALargerBook) {
    EngineProcess engine(EngineSetup{.copy_binary = true,
                                     .files = {{"big.bin", std::string(16000, '\0')},
                                               {"Torvane-own.bin", std::string(32, '\0')},
                                               {"Torvane-empty.bin", ""}}});
    std::vector<std::string> answer = uci_answer(engine);
    if (!has_book(answer)) GTEST_SKIP() << "build without opening book";
    ASSERT_EQ(answer.size(), 11u);
    EXPECT_EQ(parse_book_option(answer[5]).default_name, "Torvane-own.bin");
}

TEST(UciAnswer, LongNamesAreLeftOutOfTheOptionLine) {
    std::vector<std::pair<std::string, std::string>> files;
    // Each of these names has 104 characters and costs 109 with its " var ". All twelve would make
    // a line of well over 1300 characters, beyond the 1023 allowed below.
    for (int i = 0; i < 12; ++i) files.push_back({std::string(100, static_cast<char>('a' + i)) + ".bin", std::string(16, '\0')});
    files.push_back({"z.bin", std::string(64, '\0')});
    EngineProcess engine(EngineSetup{.copy_binary = true, .files = files});
    std::vector<std::string> answer = uci_answer(engine);
    if (!has_book(answer)) GTEST_SKIP() << "build without opening book";
    ASSERT_EQ(answer.size(), 11u);
    EXPECT_LE(answer[5].size(), 1023u);
    BookOption option = parse_book_option(answer[5]);
    EXPECT_EQ(option.default_name, "z.bin");
    // The default must be among the listed values even when other names are dropped, so z.bin has
    // to keep its place.
    EXPECT_EQ(option.names.count("z.bin"), 1u);
    // About 60 characters go to the start of the line and z.bin, which leaves room for eight long
    // names. Fewer than 13 in all proves that some were left out.
    EXPECT_GE(option.names.size(), 8u);
    EXPECT_LT(option.names.size(), 13u);
}

TEST(UciAnswer, UciResetsTheOptionsItAnnounces) {
    EngineProcess engine(EngineSetup{.copy_binary = true, .files = {{"book.bin", book_bytes({{polyglot_key(CASTLING_FEN), "e1h1", 1}})}}});
    std::vector<std::string> answer = uci_answer(engine);
    if (!has_book(answer)) GTEST_SKIP() << "build without opening book";
    engine.send("setoption name UCI_Chess960 value true");
    // The book stores castling as e1h1. Seeing it printed that way shows that the Chess960 option
    // was on before "uci" resets it.
    EXPECT_EQ(last_line(search(engine, "position fen " + CASTLING_FEN, "go depth 1")), "bestmove e1h1");
    // "uci" switches Chess960 printing off again and OwnBook on.
    engine.send("setoption name OwnBook value false");
    // Called for the reset alone. If OwnBook stayed off there would be no book line below, and if
    // Chess960 stayed on the move would be printed as e1h1.
    uci_answer(engine);
    std::vector<std::string> lines = search(engine, "position fen " + CASTLING_FEN, "go depth 1");
    EXPECT_TRUE(contains(lines, BOOK_MOVE_LINE));
    EXPECT_EQ(last_line(lines), "bestmove e1g1");
}

TEST(Book, GoPlaysAListedMoveAndGoInfiniteDoesNot) {
    EngineProcess engine(EngineSetup{.copy_binary = true, .files = {{"small.bin", sample_book()}}});
    std::vector<std::string> answer = uci_answer(engine);
    if (!has_book(answer)) GTEST_SKIP() << "build without opening book";
    const std::set<std::string> listed = {"c2c4", "e2e4", "g2g3", "d2d4", "c2c3", "b1c3", "b2b4", "h2h4", "g1f3",
                                          "a2a3", "d2d3", "f2f3", "g1h3", "b2b3", "h2h3", "a2a4", "e2e3"};
    std::vector<std::string> lines = search(engine, "position startpos", "go depth 5");
    // Exactly the book line and the "bestmove": a move from the book comes without any search
    // output.
    ASSERT_EQ(lines.size(), 2u) << first_line(lines);
    EXPECT_EQ(lines[0], BOOK_MOVE_LINE);
    ASSERT_TRUE(lines[1].starts_with("bestmove "));
    EXPECT_TRUE(listed.count(lines[1].substr(9))) << lines[1];

    // search() cannot be used here, since it waits for a "bestmove" that an infinite search gives
    // only after "stop". The output before and after "stop" is joined so that the check covers
    // both.
    engine.send("position startpos");
    engine.send("go infinite");
    std::vector<std::string> during = engine.read_for(300ms * engine_slowness());
    engine.send("stop");
    auto rest = engine.read_until("bestmove", 20s * engine_slowness());
    ASSERT_TRUE(rest);
    during.insert(during.end(), rest->begin(), rest->end());
    EXPECT_FALSE(contains(during, BOOK_MOVE_LINE));

    engine.send("setoption name OwnBook value false");
    EXPECT_FALSE(contains(search(engine, "position startpos", "go depth 2"), BOOK_MOVE_LINE));
}

// The book line comes at once, but "bestmove" must be held back until "ponderhit", since UCI does
// not allow a move to be given while pondering.
TEST(Book, PonderedBookMoveWaitsForPonderhit) {
    EngineProcess engine(EngineSetup{.copy_binary = true, .files = {{"small.bin", sample_book()}}});
    if (!has_book(uci_answer(engine))) GTEST_SKIP() << "build without opening book";
    engine.send("position startpos");
    engine.send("go ponder wtime 60000 btime 60000");
    auto book = engine.read_until(BOOK_MOVE_LINE, 20s * engine_slowness());
    ASSERT_TRUE(book);
    std::vector<std::string> waiting = engine.read_for(200ms * engine_slowness());
    // The message is evaluated only when the check fails, that is when waiting holds a line, so
    // front() is never called on an empty list.
    EXPECT_TRUE(waiting.empty()) << waiting.front();
    engine.send("ponderhit");
    auto best = engine.read_until("bestmove", 20s * engine_slowness());
    ASSERT_TRUE(best);
    // Nothing but the "bestmove" follows, with no search after "ponderhit" and no move to ponder
    // on.
    EXPECT_EQ(best->size(), 1u);
    EXPECT_EQ(best->back().find(" ponder "), std::string::npos) << best->back();
}

// White has just a king on a1, so a searched move must start there.
TEST(Book, OutOfBookPositionIsSearched) {
    EngineProcess engine(EngineSetup{.copy_binary = true, .files = {{"small.bin", sample_book()}}});
    if (!has_book(uci_answer(engine))) GTEST_SKIP() << "build without opening book";
    std::vector<std::string> lines = search(engine, "position fen 8/8/8/8/8/8/8/K6k w - -", "go depth 2");
    EXPECT_FALSE(contains(lines, BOOK_MOVE_LINE));
    EXPECT_TRUE(last_line(lines).starts_with("bestmove a1")) << last_line(lines);
}

TEST(Book, CastlingEntriesArePlayedAsCastling) {
    const std::string black_fen = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq -";
    // The right to castle with the g1 rook is keyed as white's short right.
    const std::string two_rooks_fen = "4k3/8/8/8/8/8/8/4K1RR w G - 0 1";
    // polyglot_key knows the letters K, Q, k and q alone. With G in the field the right would be
    // missing from the key and the entry would not be found for this position.
    const uint64_t two_rooks_key = polyglot_key("4k3/8/8/8/8/8/8/4K1RR w K - 0 1");
    EngineProcess engine(EngineSetup{
        .copy_binary = true,
        .files = {{"castle.bin", book_bytes({{polyglot_key(CASTLING_FEN), "e1h1", 1},
                                             {polyglot_key(black_fen), "e8a8", 1},
                                             {two_rooks_key, "e1h1", 1}})}}});
    if (!has_book(uci_answer(engine))) GTEST_SKIP() << "build without opening book";
    EXPECT_EQ(last_line(search(engine, "position fen " + CASTLING_FEN, "go depth 3")), "bestmove e1g1");
    EXPECT_EQ(last_line(search(engine, "position fen " + black_fen, "go depth 3")), "bestmove e8c8");
    engine.send("setoption name UCI_Chess960 value true");
    EXPECT_EQ(last_line(search(engine, "position fen " + black_fen, "go depth 3")), "bestmove e8a8");
    // The value is case-sensitive: "True" does not count as true and switches the option off, so
    // castling is printed as e8c8 again.
    engine.send("setoption name UCI_Chess960 value True");
    EXPECT_EQ(last_line(search(engine, "position fen " + black_fen, "go depth 3")), "bestmove e8c8");
    // e1h1 is not the castling with the g1 rook: the engine searches.
    EXPECT_FALSE(contains(search(engine, "position fen " + two_rooks_fen, "go depth 3"), BOOK_MOVE_LINE));
}

TEST(Book, HostileBookGivesALegalMove) {
    const uint64_t start = polyglot_key(START_FEN);
    std::vector<RawEntry> entries;
    // Two of three entries hold e4e5, which is illegal at the start, and every second entry has
    // weight 0. Of the 300, 50 are e2e4 with weight 1, for example i = 3 and i = 9; 100 are
    // illegal moves with weight 1.
    for (int i = 0; i < 300; ++i) entries.push_back({start, i % 3 ? "e4e5" : "e2e4", static_cast<uint16_t>(i % 2)});
    EngineProcess engine(EngineSetup{.copy_binary = true,
                                     .files = {{"hostile.bin", book_bytes(entries)},
                                               {"zero.bin", book_bytes({{start, "e2e4", 0}, {start, "d2d4", 0}})},
                                               {"ten.bin", std::string(10, '\x7f')}}});
    if (!has_book(uci_answer(engine))) GTEST_SKIP() << "build without opening book";
    // Repeated because the pick among weighted entries may vary from one "go" to the next.
    for (int i = 0; i < 5; ++i) {
        std::vector<std::string> lines = search(engine, "position startpos", "go depth 1");
        EXPECT_EQ(last_line(lines), "bestmove e2e4");
    }
    // Both moves in zero.bin are legal but have weight 0, so none is played and the engine
    // searches.
    engine.send("setoption name Opening Book value zero.bin");
    EXPECT_FALSE(contains(search(engine, "position startpos", "go depth 1"), BOOK_MOVE_LINE));
    engine.send("setoption name Opening Book value ten.bin");
    std::vector<std::string> lines = search(engine, "position startpos", "go depth 1");
    // The refusal was written in reply to "setoption" and not read then, so it opens the answer to
    // the following search.
    EXPECT_EQ(first_line(lines), "info string Opening Book has no entries: ten.bin");
    // zero.bin stays the book.
    EXPECT_FALSE(contains(lines, BOOK_MOVE_LINE));
}

// The two books give different moves for the start position, so the move played tells which one is
// in use. The second entry of big.bin, under another key, makes it the larger file and thus the
// default.
TEST(SetOption, BookNameWordsAreJoinedWithOneBlankAndBadNamesKeepTheBook) {
    const uint64_t start = polyglot_key(START_FEN);
    EngineProcess engine(EngineSetup{.copy_binary = true,
                                     .files = {{"big.bin", book_bytes({{start, "g1f3", 1}, {start + 1, "a2a3", 1}})},
                                               {"my books.bin", book_bytes({{start, "b1c3", 1}})}}});
    if (!has_book(uci_answer(engine))) GTEST_SKIP() << "build without opening book";
    EXPECT_EQ(last_line(search(engine, "position startpos", "go depth 1")), "bestmove g1f3");
    // The run of blanks in the value must be read as one, or "my books.bin" would not be found.
    engine.send("setoption name Opening Book value my    books.bin");
    EXPECT_EQ(last_line(search(engine, "position startpos", "go depth 1")), "bestmove b1c3");

    // Names with a path, a drive or a wrong ending, then a folder and a file that does not exist.
    // For "./big.bin" a path that was followed would open the other book and play g1f3.
    const std::vector<std::string> refused = {"../big.bin", "./big.bin", "sub\\big.bin", "c:big.bin", "big.bin.txt",
                                              "folder.bin", "missing.bin"};
    std::filesystem::create_directory(engine.folder() + "/folder.bin");
    for (const std::string& name : refused) {
        engine.send("setoption name Opening Book value " + name);
        std::vector<std::string> lines = search(engine, "position startpos", "go depth 1");
        // Needed before front() and back(): the refusal and the "bestmove" must be two separate
        // lines.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), "info string Opening Book not found: " + name);
        EXPECT_EQ(lines.back(), "bestmove b1c3") << name;
    }
}

TEST(Commands, IsreadyAnswersDuringASearchAndUciStopsIt) {
    EngineProcess engine;
    uci_answer(engine);
    engine.send("position startpos");
    engine.send("go infinite");
    // Gives the search time to start, so that "isready" arrives while it runs.
    std::this_thread::sleep_for(100ms);
    engine.send("isready");
    auto ready = engine.read_until("readyok", 5s * engine_slowness());
    ASSERT_TRUE(ready);
    for (const std::string& line : *ready) EXPECT_FALSE(line.starts_with("bestmove")) << line;
    engine.send("uci");
    auto stopped = engine.read_until("uciok", 20s * engine_slowness());
    ASSERT_TRUE(stopped);
    auto bestmove = std::find_if(stopped->begin(), stopped->end(), [](const std::string& l) { return l.starts_with("bestmove"); });
    auto id = std::find(stopped->begin(), stopped->end(), "id author Pellorin");
    ASSERT_NE(bestmove, stopped->end());
    // Iterators into one vector compare by position: the stopped search must print its "bestmove"
    // before the answer to "uci" begins.
    EXPECT_LT(bestmove, id);

    // Each of these commands must end a running search too. Earlier "bestmove" lines have been
    // read by now, so one found before "readyok" belongs to this round's "go infinite".
    for (const char* line : {"setoption name Hash value 16", "testbook"}) {
        engine.send("go infinite");
        std::this_thread::sleep_for(100ms);
        engine.send(line);
        engine.send("isready");
        auto lines = engine.read_until("readyok", 20s * engine_slowness());
        ASSERT_TRUE(lines) << line;
        EXPECT_TRUE(std::any_of(lines->begin(), lines->end(), [](const std::string& l) { return l.starts_with("bestmove"); }))
            << line << " did not stop the search";
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10s * engine_slowness()), 0);
}

}  // namespace
