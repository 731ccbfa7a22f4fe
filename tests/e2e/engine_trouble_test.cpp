// An engine that dies or falls silent fails the test that reads from it, and the
// failure says how the process ended and what it wrote on stderr (an emulator's
// complaints about a start-up it refused included).
#include "support/engine_driver.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;

void fail_the_test(const std::string& report, const std::source_location& where) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << report;
}

// Set before main, for every test of the end-to-end program.
const bool handler_set = (set_engine_trouble_handler(fail_the_test), true);

// Stands in for an engine: a shell script in the engine's folder.
EngineSetup script(const std::string& text) { return {.files = {{"engine.sh", text}}, .command = {"sh", "engine.sh"}}; }

TEST(EngineTrouble, ReportSaysHowTheProcessEndedAndWhatItWroteOnStderr) {
    struct Case {
        const char* script;
        const char* ending;
        const char* stderr_line;
    };
    const Case cases[] = {
        {"echo 'wine: failed to map the shared user data: c0000018' >&2\nexit 1\n", "exited with status 1",
         "    | wine: failed to map the shared user data: c0000018"},
        {"echo 'about to die' >&2\nkill -TERM $$\n", "killed by signal 15 (Terminated)", "    | about to die"},
        {"exit 0\n", "exited with status 0", "its stderr is empty"},
    };
    for (const Case& c : cases) {
        EngineProcess engine(script(c.script));
        EXPECT_TRUE(engine.wait_exit(5s).has_value());
        std::string report = engine.report();
        EXPECT_NE(report.find(c.ending), std::string::npos) << report;
        EXPECT_NE(report.find(c.stderr_line), std::string::npos) << report;
        EXPECT_NE(report.find(engine.folder()), std::string::npos) << report;
    }
}

TEST(EngineTrouble, LongStderrIsCutInTheMiddle) {
    EngineProcess engine(script("echo first >&2\nhead -c 20000 /dev/zero | tr '\\0' x >&2\necho >&2\necho last >&2\nexit 1\n"));
    engine.wait_exit(5s);
    std::string report = engine.report();
    EXPECT_NE(report.find("| first"), std::string::npos);
    EXPECT_NE(report.find("| last"), std::string::npos);
    EXPECT_NE(report.find(" bytes left out ...]"), std::string::npos);
    EXPECT_LT(report.size(), 5000u);
}

// The failures come from the reads themselves, so every read of every test carries them.
TEST(EngineTrouble, ReadsThatFindTheEngineGoneOrSilentFailWithTheReport) {
    EXPECT_NONFATAL_FAILURE(
        {
            EngineProcess engine(script("echo 'preloader: failed to reserve range' >&2\nexit 1\n"));
            engine.send("uci");
            engine.read_until("uciok", 10s);
        },
        "no line starting with \"uciok\" in 10000 ms: the output ended");
    EXPECT_NONFATAL_FAILURE(
        {
            EngineProcess engine(script("echo 'preloader: failed to reserve range' >&2\nexit 1\n"));
            engine.read_for(10s);
        },
        "exited with status 1 after");
    EXPECT_NONFATAL_FAILURE(
        {
            EngineProcess engine(script("echo 'preloader: failed to reserve range' >&2\nkill -KILL $$\n"));
            engine.read_line(10s);
        },
        "| preloader: failed to reserve range");
    EXPECT_NONFATAL_FAILURE(
        {
            EngineProcess engine(script("echo starting\necho 'still thinking' >&2\nexec cat\n"));
            engine.read_until("uciok", 200ms);
        },
        "no line starting with \"uciok\" in 200 ms; 1 other lines came, the last: \"starting\"\n"
        "engine \"sh engine.sh\"");
}

// An engine that ends with status 0 when its output ends has done nothing wrong.
TEST(EngineTrouble, CleanEndIsNoTrouble) {
    EngineProcess engine(script("echo bye\n"));
    EXPECT_EQ(engine.read_for(10s), (std::vector<std::string>{"bye"}));
    EXPECT_FALSE(engine.read_line(1s));
}

// Each engine holds only its own pipes: the first sees the end of its input while a
// second one runs.
TEST(EngineTrouble, AnEngineSeesTheEndOfItsInputWhileAnotherRuns) {
    EngineProcess first(script("exec cat\n"));
    EngineProcess second(script("exec cat\n"));
    first.close_input();
    EXPECT_EQ(first.wait_exit(10s), 0);
}

}  // namespace
