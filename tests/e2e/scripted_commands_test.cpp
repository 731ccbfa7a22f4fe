// The engine's own scripted commands end to end: "bench", "test" and "testbook".
#include "support/engine_driver.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The tests below expect this as the first line of a Chess960 search and count it to prove that
// the mode is off.
const std::string CHESS960_NOTE = "info string Playing Chess960 / FRC";

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports sanitizers through __has_feature, GCC through the macros below. The test stands
// inside its own #if because a compiler without __has_feature could not parse the call. Should
// both branches apply, defining the macro twice with the same value is allowed.
#define TORVANE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORVANE_SANITIZED 1
#endif

// "bench" searches to fixed depths: a minute in an optimised build, far longer in
// unoptimised, sanitized or emulated ones.
bool bench_runs_quickly() {
#if defined(NDEBUG) && !defined(TORVANE_SANITIZED)
    // Any slowdown factor other than 1 means stretched time limits, and then bench is skipped as
    // well.
    return engine_slowness() == 1;
#else
    return false;
#endif
}

// The returned lines include "uciok". On a time-out the test is marked as failed but goes on with
// an empty list, so callers must cope with that.
std::vector<std::string> uci_answer(EngineProcess& engine) {
    engine.send("uci");
    auto lines = engine.read_until("uciok", 20s * engine_slowness());
    EXPECT_TRUE(lines.has_value()) << "no uciok";
    return lines.value_or(std::vector<std::string>{});
}

// The build is told by the end of the "id name" line. The check for an empty answer must come
// first, as front() on an empty vector is undefined.
bool is_linux_32_bit_build(const std::vector<std::string>& answer) {
    return !answer.empty() && (answer.front().ends_with(" linux") || answer.front().ends_with(" arm"));
}

// The numbers standing for the "#" marks when line has the form of pattern, else none.
std::vector<std::string> numbers_in(const std::string& line, const std::string& pattern) {
    // Pattern and line are walked together, with "at" as the place in the line. "info nodes 42 nps
    // 7" against "info nodes # nps #" gives "42" and "7". A pattern without "#" gives an empty
    // list whether it matches or not.
    std::vector<std::string> numbers;
    size_t at = 0;
    for (char c : pattern) {
        if (c != '#') {
            if (at >= line.size() || line[at] != c) return {};
            ++at;
            continue;
        }
        size_t end = at;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        // A "#" needs at least one digit.
        if (end == at) return {};
        numbers.push_back(line.substr(at, end - at));
        at = end;
    }
    // Text left over after the pattern also counts as no match.
    return at == line.size() ? numbers : std::vector<std::string>{};
}

struct ScriptedSearch {
    std::vector<std::string> lines;  // up to and including "bestmove"
    // Stays empty when the output ends at "bestmove".
    std::string statistics;
};

// Splits the lines after "readyok" into searches: each ends with its "bestmove"
// followed by the statistics line.
std::vector<ScriptedSearch> split_searches(const std::vector<std::string>& lines, size_t first) {
    // The last element is the search being filled, so back() is valid from the start.
    std::vector<ScriptedSearch> searches(1);
    for (size_t i = first; i < lines.size(); ++i) {
        // The line after a "bestmove" is taken as the statistics whatever it says, and a new
        // search is opened. Callers check its wording themselves.
        if (!searches.back().lines.empty() && searches.back().lines.back().starts_with("bestmove")) {
            searches.back().statistics = lines[i];
            searches.emplace_back();
            continue;
        }
        searches.back().lines.push_back(lines[i]);
    }
    // The final statistics line has opened one search too many. A search cut off before its
    // "bestmove" has lines and is kept.
    if (searches.back().lines.empty()) searches.pop_back();
    return searches;
}

// Builds a book of one 16-byte entry: 8 bytes of key, 2 of move, 2 of weight and 4 zero bytes,
// with the high byte first in each number.
std::string castling_book() {
    // One entry, e1h1, for r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - (Polyglot key
    // computed from the published table).
    const std::vector<uint64_t> random64 = polyglot_random_table();
    // Row 0 is rank 1, not rank 8 as in a FEN, so 8 * rank + file counts from a1 = 0.
    const char* placement[8] = {"R...K..R", "PPPPPPPP", "........", "........",
                                "........", "........", "pppppppp", "r...k..r"};
    // The place of a letter in this string is its piece number in the key table, so the order must
    // stay. "R" is at 7, which gives the rook on a1 the entry 64 * 7 + 0 = 448.
    const std::string kinds = "pPnNbBrRqQkK";
    // Entries 768 to 771 are the four castling rights and 780 stands for White to move. There is
    // no en passant square, so 772 to 779 stay out.
    uint64_t key = random64[768] ^ random64[769] ^ random64[770] ^ random64[771] ^ random64[780];
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            char c = placement[rank][file];
            if (c != '.') key ^= random64[64 * kinds.find(c) + 8 * rank + file];
        }
    }
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(key >> shift));
    // The target square h1 = 7 fills the low six bits and the file of e1, 4, starts at bit 6: 7 +
    // 256 = 263, stored as the bytes 1 and 7. Castling is written as the king moving to its rook's
    // square.
    const int move = 7 | 4 << 6;  // e1h1
    bytes += {static_cast<char>(move >> 8), static_cast<char>(move), 0, 1, 0, 0, 0, 0};
    return bytes;
}

// The node count of a search's closing "info nodes" line (the one before
// "bestmove"; the periodic reports come earlier) and its "bestmove" line.
std::string outcome_of(const ScriptedSearch& search) {
    std::string nodes;
    for (const std::string& line : search.lines) {
        // Later matches overwrite earlier ones, which is how the closing line wins over the
        // periodic reports.
        std::vector<std::string> numbers = numbers_in(line, "info nodes # nps #");
        if (!numbers.empty()) nodes = numbers[0];
    }
    // The search must have at least one line. Time and speed are left out because they differ
    // between runs, while the ponder move is part of the result.
    return "nodes " + nodes + " " + search.lines.back();
}

// What each search of "bench" gives and their total: part of the search
// signature (tests/search/search_signature_test.cpp), updated with it after a
// deliberate change of the search.
const char* const BENCH_OUTCOMES[] = {
    "nodes 17763348 bestmove b4b5 ponder e5e4", "nodes 9496302 bestmove c8h3 ponder a4a7",
    "nodes 44077283 bestmove c8c7 ponder a7a8", "nodes 19584700 bestmove b5a7 ponder c5a7",
    "nodes 26421729 bestmove h3g4 ponder b6c6", "nodes 33490989 bestmove f3g2 ponder e3g2",
};
// This is the sum of the six node counts above, so both have to be updated together. It is kept as
// text because numbers_in returns text.
const char* const BENCH_TOTAL_NODES = "150834351";
const char* const BENCH_CHANGED =
    "The search changed: bench no longer gives its recorded node counts and moves. If the change is meant,\n"
    "write the values above into BENCH_OUTCOMES and BENCH_TOTAL_NODES of this file and say so in the commit.";

TEST(Bench, PrintsItsSearchesInOrderAndTheSameTotalEachRun) {
    if (!bench_runs_quickly()) GTEST_SKIP() << "bench takes too long in this build";
    // Two engines at once: the node total must not depend on the run.
    EngineProcess first;
    EngineProcess second;
    // The answer is kept because bench prints the same lines again before its searches.
    std::vector<std::string> answer = uci_answer(first);
    uci_answer(second);
    if (is_linux_32_bit_build(answer)) GTEST_SKIP() << "build without bench";
    first.send("bench");
    second.send("bench");
    std::vector<std::string> totals;
    std::vector<std::vector<std::string>> outcomes_per_engine;
    for (EngineProcess* engine : {&first, &second}) {
        auto lines = engine->read_until("Total Nodes: ", 600s * engine_slowness());
        ASSERT_TRUE(lines) << "no Total Nodes line";
        // Guards the index answer.size() used below and makes sure that something follows the
        // "readyok".
        ASSERT_GT(lines->size(), answer.size() + 1);
        EXPECT_TRUE(std::equal(answer.begin(), answer.end(), lines->begin()));
        EXPECT_EQ((*lines)[answer.size()], "readyok");

        std::string total = lines->back();
        // The total must go before the split. It stands after the last statistics line and would
        // otherwise count as a seventh search.
        lines->pop_back();
        std::vector<std::string> numbers = numbers_in(total, "Total Nodes: # in # milliseconds = nps #");
        ASSERT_EQ(numbers.size(), 3u) << total;
        totals.push_back(numbers[0]);

        std::vector<ScriptedSearch> searches = split_searches(*lines, answer.size() + 1);
        ASSERT_EQ(searches.size(), 6u);
        std::vector<std::string> outcomes;
        for (const ScriptedSearch& search : searches) {
            EXPECT_TRUE(search.lines.front().starts_with("info ")) << search.lines.front();
            EXPECT_TRUE(search.statistics.starts_with("info string QNodes = ")) << search.statistics;
            outcomes.push_back(outcome_of(search));
        }
        outcomes_per_engine.push_back(outcomes);
    }
    // The engines are compared with each other first and with the recorded values after that. A
    // difference here means that the result varies from run to run, not that the search was
    // changed.
    EXPECT_EQ(totals[0], totals[1]);
    EXPECT_EQ(outcomes_per_engine[0], outcomes_per_engine[1]);
    EXPECT_EQ(outcomes_per_engine[0], std::vector<std::string>(std::begin(BENCH_OUTCOMES), std::end(BENCH_OUTCOMES)))
        << BENCH_CHANGED;
    EXPECT_EQ(totals[0], BENCH_TOTAL_NODES) << BENCH_CHANGED;
}

TEST(TestCommand, RunsThreeSearchesAndLeavesChess960Off) {
    // The book holds the castling position alone. It is there for the check at the end of the
    // test.
    EngineProcess engine(EngineSetup{.copy_binary = true, .files = {{"castle.bin", castling_book()}}});
    std::vector<std::string> answer = uci_answer(engine);
    engine.send("test");
    // This "isready" is answered after the three searches, so its "readyok" marks the end of their
    // output.
    engine.send("isready");
    auto lines = engine.read_until("readyok", 20s * engine_slowness());  // the answer of "test"'s own isready
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, [&] { auto a = answer; a.push_back("readyok"); return a; }());

    lines = engine.read_until("readyok", 300s * engine_slowness());
    ASSERT_TRUE(lines);
    // Without this the closing "readyok" would be split off as a fourth search.
    lines->pop_back();
    std::vector<ScriptedSearch> searches = split_searches(*lines, 0);
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_EQ(searches[0].lines.front(), CHESS960_NOTE);
    EXPECT_EQ(searches[1].lines.front(), CHESS960_NOTE);
    // The whole third search is scanned, so the note may not turn up later in it either.
    EXPECT_EQ(std::count(searches[2].lines.begin(), searches[2].lines.end(), CHESS960_NOTE), 0);
    for (const ScriptedSearch& search : searches) {
        EXPECT_TRUE(search.statistics.starts_with("info string QNodes = ")) << search.statistics;
    }

    if (is_linux_32_bit_build(answer)) return;
    // The book is on after "test" and castling is printed the orthodox way again.
    engine.send("position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq -");
    // The book stores the move as e1h1, so the printed e1g1 shows that Chess960 is off again. The
    // answer has two lines and no "info score", which shows that the move came from the book and
    // not from a search.
    engine.send("go depth 1");
    auto book = engine.read_until("bestmove", 20s * engine_slowness());
    ASSERT_TRUE(book);
    EXPECT_EQ(*book, (std::vector<std::string>{"info string Torvane Book Move!", "bestmove e1g1"}));
}

TEST(TestCommand, SearchesTheScriptsPositionsToTheirDepths) {
    // The script of "test" written out and sent line by line to a second engine:
    // each search must come out the same.
    const std::vector<std::vector<std::string>> script = {
        {"ucinewgame",
         "position fen rbbqnknr/pppppppp/8/8/8/8/PPPPPPPP/RBBQNKNR w HAha - moves c2c4 c7c5 g1f3 e7e5 b1e4 e8d6 d2d3 "
         "d6e4 d3e4 g8e7 c1e3 b7b6 d1d3 c8b7 a1d1 b7c6 g2g4 f7f6 h1g1 h7h5 e3d2 h5g4 g1g4 d8c8 g4g2 c8a6 a2a3 b6b5 "
         "c4b5 c6b5 d3e3 d7d6 d1c1 b8c7 h2h4 a6b7 b2b4 c7b6 a3a4 b5a4 b4c5 b6c5 e3d3 a4b5 d3c2 a7a5 d2c3 a8c8 c2b2 "
         "b5c6",
         "go depth 6"},
        {"ucinewgame", "setoption name UCI_Chess960 value true",
         "position fen qrknrnbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNRNBB w EBeb -", "go depth 6"},
        {"ucinewgame", "position fen r2q1rk1/2pb1p1p/pp1bpPp1/4n1P1/1n2P3/2N1BN1Q/P1P4P/2KR1B1R b - - moves",
         "go depth 12"},
    };
    EngineProcess scripted;
    EngineProcess by_hand;
    uci_answer(scripted);
    scripted.send("test");
    uci_answer(by_hand);
    // The options go in before the first search. The size of the hash table can change which
    // entries survive and with them the node counts, so both engines need the same setting.
    by_hand.send("setoption name Hash value 512");
    by_hand.send("setoption name OwnBook value true");
    std::vector<std::string> expected;
    for (const std::vector<std::string>& lines : script) {
        for (const std::string& line : lines) by_hand.send(line);
        // Waiting for each "bestmove" keeps the next group from cutting a running search short.
        auto answer = by_hand.read_until("bestmove", 300s * engine_slowness());
        // The last line of each group is its "go", so the one before it names the position.
        ASSERT_TRUE(answer) << "no bestmove for " << lines[lines.size() - 2];
        // The statistics can stay empty, as outcome_of does not read them.
        expected.push_back(outcome_of(ScriptedSearch{*answer, ""}));
    }

    scripted.send("isready");
    // "test"'s own "readyok" comes first, then the answer to the "isready" above.
    ASSERT_TRUE(scripted.read_until("readyok", 20s * engine_slowness()));
    auto lines = scripted.read_until("readyok", 300s * engine_slowness());
    ASSERT_TRUE(lines);
    lines->pop_back();
    std::vector<ScriptedSearch> searches = split_searches(*lines, 0);
    ASSERT_EQ(searches.size(), script.size());
    for (size_t i = 0; i < script.size(); ++i)
        EXPECT_EQ(outcome_of(searches[i]), expected[i]) << script[i][script[i].size() - 2];
}

TEST(TestCommand, NeedsTheWholeLine) {
    EngineProcess engine;
    engine.send("test now");
    engine.send("isready");
    auto lines = engine.read_until("readyok", 20s * engine_slowness());
    ASSERT_TRUE(lines);
    // The only line is the "readyok" for the "isready" above, so "test now" started no search and
    // printed nothing.
    EXPECT_EQ(lines->size(), 1u);
}

TEST(TestBook, ReportsTheTimeOfItsProbes) {
    // The time has to be reported both without a book and with one.
    for (bool with_book : {false, true}) {
        EngineSetup setup{.copy_binary = true, .files = {}};
        if (with_book) {
            setup.files.push_back({"small.bin", read_test_data("books/small.bin")});
        }
        EngineProcess engine(setup);
        // Sent in capitals, which the engine must accept as it does for other commands.
        engine.send("TESTBOOK");
        auto lines = engine.read_until("info string Time = ", 60s * engine_slowness());
        ASSERT_TRUE(lines) << with_book;
        EXPECT_TRUE(lines->front().starts_with("id name Torvane "));
        EXPECT_EQ(std::count(lines->begin(), lines->end(), "uciok"), 1);
        // The time line is last, so the "readyok" must stand directly before it, after the "uci"
        // answer.
        EXPECT_EQ((*lines)[lines->size() - 2], "readyok");
        // One number means that the line ends right after the digits. Its value depends on the
        // machine and is not checked.
        EXPECT_EQ(numbers_in(lines->back(), "info string Time = #").size(), 1u) << lines->back();
    }
}

}  // namespace
