// The command loop end to end: case rules, idle stop/quit, ponderhit, debug log,
// line handling and exit.
#include "answer_support.h"
#include "support/engine_driver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// These two lines, in this order, are the reply to a stop when no search is running. An idle
// "quit" prints them as well.
const std::string STOP_ERROR = "info string ERROR - I can't stop because I'm not thinking!";
const std::string STOP_REPORT = "info string After Stop Engine State = Waiting, STOP = FALSE";

TEST(Protocol, UciAnswersWithIdAndUciok) {
    EngineProcess engine;
    engine.send("uci");
    auto lines = engine.read_until("uciok", 20s * engine_slowness());
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->front(), "id name Torvane " + engine_version_text());
    EXPECT_EQ((*lines)[1], "id author Pellorin");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10s * engine_slowness()), 0);
}

// All cases go to one engine, which works because an idle stop leaves it waiting as before. A
// command counts in all lower or all upper case, not mixed. Blanks before it and words after
// "stop" are accepted, while "uci" with a trailing blank gets no answer.
TEST(Protocol, CommandCaseRules) {
    EngineProcess engine;
    struct Case {
        const char* line;
        // True means exactly the two stop lines, so an answered case has to be a form of "stop".
        bool answered;
    };
    const Case cases[] = {
        {"stop", true},  {"STOP", true},  {"Stop", false}, {"  stop", true},
        {"stop now", true}, {"uci ", false}, {"Uci", false}, {"xyzzy", false}, {"", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = answer_to(engine, c.line);
        if (c.answered) {
            EXPECT_EQ(lines, (std::vector<std::string>{STOP_ERROR, STOP_REPORT})) << '"' << c.line << '"';
        } else {
            EXPECT_TRUE(lines.empty()) << '"' << c.line << "\" gave " << (lines.empty() ? "" : lines[0]);
        }
    }
}

TEST(Protocol, FalsePonderhitPrintsTwoLines) {
    EngineProcess engine;
    EXPECT_EQ(answer_to(engine, "ponderhit"),
              (std::vector<std::string>{"info string ERROR - I'm not pondering!",
                                        "info string After False PonderHit Engine State = Waiting, STOP = FALSE"}));
}

TEST(Protocol, QuitWhileIdleReportsAndExitsZero) {
    EngineProcess engine;
    engine.send("quit");
    auto lines = engine.read_until("info string After Stop", 20s * engine_slowness());
    ASSERT_TRUE(lines);
    // Comparing the whole list also shows that nothing else was printed before the report.
    EXPECT_EQ(*lines, (std::vector<std::string>{STOP_ERROR, STOP_REPORT}));
    EXPECT_EQ(engine.wait_exit(10s * engine_slowness()), 0);
}

TEST(Protocol, EndOfInputExitsZero) {
    EngineProcess engine;
    engine.send("isready");
    // Waiting for the reply proves that the engine is up and reading commands before its input is
    // closed.
    ASSERT_TRUE(engine.read_until("readyok", 20s * engine_slowness()));
    engine.close_input();
    EXPECT_EQ(engine.wait_exit(1s * engine_slowness() + 1s), 0);
}

TEST(Protocol, CarriageReturnLineEndsAreAccepted) {
    EngineProcess engine;
    engine.send_raw("isready\r\n");
    auto lines = engine.read_until("readyok", 20s * engine_slowness());
    ASSERT_TRUE(lines);
    // A carriage return left on the word would spoil the match and bring no reply. The count shows
    // that it adds no output either.
    EXPECT_EQ(lines->size(), 1u);
    engine.send_raw("quit\r\n");
    EXPECT_EQ(engine.wait_exit(10s * engine_slowness()), 0);
}

TEST(Protocol, LongLineIsReadAsOneLine) {
    EngineProcess engine;
    // 5,000 characters: split into pieces, its tail would run as "isready".
    std::string line = "xyzzy" + std::string(4090, ' ') + "isready" + std::string(898, ' ');
    // "isready" starts at offset 5 + 4090 = 4095. A reader that took 4095 characters at a time
    // would find it at the head of its second piece and print an extra "readyok".
    ASSERT_GT(line.size(), 4095u);
    EXPECT_TRUE(answer_to(engine, line).empty());
}

TEST(Protocol, DebugLogHoldsReceivedAndSentLines) {
    EngineProcess engine;
    answer_to(engine, "debug on");
    // The percent signs must reach the log as typed. Used as a printf format, the line would make
    // %s and %n read arguments that are not there.
    answer_to(engine, "stop %s%n");
    answer_to(engine, "debug verbose off");
    answer_to(engine, "isready");
    engine.send("quit");
    // The log is read after the exit, when the engine can add nothing more to it.
    EXPECT_EQ(engine.wait_exit(10s * engine_slowness()), 0);
    std::string log = engine.read_file("torvane-log.txt");
    // The line that switches logging on is missing, because logging starts after it. The line that
    // switches it off is still logged, but the "isready" and "quit" after it are not. Each
    // "isready" here comes from answer_to, which sends one after its command.
    std::string expected = "Received >> isready\n"
                           "Sent     >> readyok\n"
                           "Received >> stop %s%n\n"
                           "Sent     >> " + STOP_ERROR + "\n"
                           "Sent     >> " + STOP_REPORT + "\n"
                           "Received >> isready\n"
                           "Sent     >> readyok\n"
                           "Received >> debug verbose off\n";
    if (engine_is_windows()) {
        // The Windows build writes its log in text mode.
        std::string crlf;
        // Each line feed becomes two characters and the others are copied as they are.
        for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        expected = crlf;
    }
    EXPECT_EQ(log, expected);
}

// A word between "debug" and "on" does not matter, and "debug" alone switches logging off.
TEST(Protocol, DebugOnWithOtherWordsSwitchesLoggingOn) {
    EngineProcess engine;
    answer_to(engine, "debug verbose on");
    answer_to(engine, "debug");
    answer_to(engine, "isready");
    std::string log = engine.read_file("torvane-log.txt");
    // The Windows build writes CR LF; only the lines matter here.
    std::erase(log, '\r');
    EXPECT_NE(log.find("Received >> debug\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Received >> debug verbose on"), std::string::npos) << log;
    // rfind gives the last "isready", so if that stands before "debug", none was logged later. If
    // there is none, npos is larger than any real offset and the check fails too.
    size_t last_isready = log.rfind("Received >> isready");
    size_t debug_off = log.find("Received >> debug\n");
    EXPECT_LT(last_isready, debug_off) << "logging went on after \"debug\" alone";
}

// A log of that name that is no regular file is skipped: a FIFO that nobody
// reads would otherwise hold up the engine at its next line for ever.
TEST(Protocol, DebugLogThatIsNoRegularFileIsSkipped) {
    struct Case {
        const char* name;
        // Both lambdas capture nothing, so they convert to plain function pointers, and both
        // return 0 on success.
        int (*make)(const char* path);
    };
    const Case cases[] = {
        {"FIFO without a reader", [](const char* path) { return mkfifo(path, 0644); }},
        {"folder", [](const char* path) { return mkdir(path, 0755); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        ASSERT_EQ(c.make((engine.folder() + "/torvane-log.txt").c_str()), 0);
        // The "isready" after it is the first line to be logged.
        EXPECT_TRUE(answer_to(engine, "debug on").empty());
        engine.send("uci");
        EXPECT_TRUE(engine.read_until("uciok", 20s * engine_slowness()));
        // By now several lines have passed with logging switched on, so this reply shows that the
        // loop still runs with a log it cannot use.
        EXPECT_EQ(answer_to(engine, "stop"), (std::vector<std::string>{STOP_ERROR, STOP_REPORT}));
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(10s * engine_slowness()), 0);
    }
}

}  // namespace
