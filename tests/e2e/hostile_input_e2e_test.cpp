// Input a GUI or a broken pipe may send: odd bytes, odd lines, odd values.
// Each case is followed by "isready", whose "readyok" must come in time; the
// position the engine then searches is still the one it had.
#include "search_e2e_support.h"

#include <string>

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

}  // namespace
