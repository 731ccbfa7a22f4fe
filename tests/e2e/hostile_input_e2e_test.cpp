// Input a GUI or a broken pipe may send: odd bytes, odd lines, odd values.
// Each case is followed by "isready", whose "readyok" must come in time; the
// position the engine then searches is still the one it had.
#include "search_e2e_support.h"

#include <string>
#include <vector>

namespace {

using namespace search_e2e;

struct RawCase {
    const char* name;
    std::string bytes;   // written as they are, line ends included
    int readyoks;        // answers expected to the "isready" lines among them
};

// A NUL byte inside a line must not swallow the line after it (the line with
// the NUL is no command word and is ignored).
TEST(HostileInput, NulBytesDoNotJoinLines) {
    using namespace std::string_literals;
    const RawCase cases[] = {
        {"NUL after a command", "isready\0x\nisready\n"s, 1},
        {"NUL alone", "\0\nisready\n"s, 1},
        {"NUL inside go", "go depth 1\0xyz\nisready\n"s, 1},
        {"NUL then CR LF", "abc\0\r\nisready\r\n"s, 1},
        {"several NULs", "\0\0\0\0\nisready\0\nisready\n"s, 1},
    };
    for (const RawCase& c : cases) {
        EngineProcess engine;
        engine.send_raw(c.bytes);
        for (int i = 0; i < c.readyoks; ++i)
            ASSERT_TRUE(engine.read_until("readyok", scaled(20s))) << c.name << ": readyok " << i + 1;
        engine.send("isready");
        EXPECT_TRUE(engine.read_until("readyok", scaled(20s))) << c.name;
    }
}

// Messages that echo input never carry a CR or NUL of it: a GUI that ends lines
// at a CR would otherwise read the echoed rest as a line of the engine's.
TEST(HostileInput, EchoedInputHoldsNoCrOrNul) {
    using namespace std::string_literals;
    const std::string lines[] = {
        "setoption name Opening Book value x\rbestmove a1a1"s,
        "position startpos moves e2e4 e7e5\rbestmove"s,
        "position startpos moves e2e4\x1b[Abestmove"s,
        "setoption name Opening Book value \x1b[2J\r\r"s,
    };
    EngineProcess engine;
    for (const std::string& line : lines) engine.send_raw(line + "\n");
    engine.send("isready");
    auto answer = engine.read_until("readyok", scaled(20s));
    ASSERT_TRUE(answer);
    int info_lines = 0;
    for (const std::string& out : *answer) {
        EXPECT_FALSE(out.starts_with("bestmove")) << out;
        if (out.starts_with("info string")) ++info_lines;
        EXPECT_EQ(out.find_first_of(std::string("\r\0", 2)), std::string::npos) << out;
    }
    // Builds without a book ignore the "Opening Book" option and say nothing.
    EXPECT_EQ(info_lines, engine_has_book_and_bench() ? 4 : 2);
}

// Book files whose names hold a line end are not offered: the option line would
// otherwise break into lines of their own, a "bestmove" among them.
TEST(HostileInput, BookNamesWithLineEndsAreNotOffered) {
    if (!engine_has_book_and_bench()) GTEST_SKIP() << "this build has no opening book";
    EngineSetup setup;
    setup.copy_binary = true;
    const std::string entry(16, '\x01');
    setup.files = {{"a\nbestmove e2e4.bin", entry + entry}, {"c\rd.bin", entry + entry}, {"good.bin", entry}};
    EngineProcess engine(setup);
    engine.send("uci");
    auto answer = engine.read_until("uciok", scaled(20s));
    ASSERT_TRUE(answer);
    bool offered = false;
    for (const std::string& line : *answer) {
        EXPECT_FALSE(line.starts_with("bestmove")) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        if (line.starts_with("option name Opening Book")) offered = line.find("default good.bin") != std::string::npos;
    }
    EXPECT_TRUE(offered);
}

// The longest line the engine reads whole: 1 MiB without its line end.
constexpr size_t LONGEST_LINE = 1u << 20;

// start followed by the words in turn, each with a blank after it, as many as
// fit in the longest line.
std::string filled_line(std::string start, const std::vector<std::string>& words) {
    for (size_t i = 0; start.size() + words[i % words.size()].size() + 1 <= LONGEST_LINE; ++i)
        start += words[i % words.size()] + " ";
    return start;
}

// Lines of half a million words are read and answered like short ones, and
// the engine goes on to search afterwards.
TEST(HostileInput, LinesOfManyWordsAreAnswered) {
    struct LongLine {
        const char* name;
        std::string line;
        std::string answer;  // the start of the line said in reply, or "" for none
    };
    const bool book = engine_has_book_and_bench();
    const LongLine cases[] = {
        {"one-letter words", filled_line("", {"x"}), ""},
        {"moves beyond the game history", filled_line("position startpos moves ", {"g1f3", "g8f6", "f3g1", "f6g8"}),
         "info string too many moves for the game history, ignored from "},
        {"a book name of many words", filled_line("setoption name Opening Book value ", {"x"}),
         book ? "info string Opening Book not found: x x x" : ""},
        {"go with many words after its limit", filled_line("go depth 1 ", {"x"}), "bestmove "},
    };
    for (const LongLine& c : cases) {
        ASSERT_GE(c.line.size(), LONGEST_LINE - 5) << c.name;
        EngineProcess engine;
        engine.send(c.line);
        engine.send("isready");
        auto ready = engine.read_until("readyok");
        ASSERT_TRUE(ready) << c.name << ": no readyok";
        std::vector<std::string> said = *ready;
        said.pop_back();
        if (c.answer.empty()) {
            EXPECT_TRUE(said.empty()) << c.name << ": " << said.front().substr(0, 80);
        } else if (lines_starting(said, c.answer).empty()) {
            // "isready" is answered at once, also before the "bestmove" of a search.
            auto rest = engine.read_until(c.answer);
            EXPECT_TRUE(rest) << c.name << ": no \"" << c.answer << '"';
        }
        engine.send("position startpos moves e2e4");
        engine.send("go depth 3");
        auto searched = engine.read_until("bestmove", scaled(60s));
        ASSERT_TRUE(searched) << c.name << ": no search after the line";
        // A move of Black's, whose pieces stand on ranks 7 and 8.
        const std::string& best = searched->back();
        EXPECT_TRUE(best.size() >= 13 && (best[10] == '7' || best[10] == '8')) << c.name << ": " << best;
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(scaled(10s)), 0) << c.name;
    }
}

}  // namespace
