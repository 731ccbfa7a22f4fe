// What each deliverable carries: the Windows x64 build (and the host build, which
// has its feature set) has the opening book and "bench"; the Linux 32-bit builds
// have neither (CI says which through TORVANE_EXPECT_BOOK, see engine_driver.h).
#include "support/engine_driver.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The lines returned run through the "uciok" line itself. A timeout is a nonfatal failure here and
// gives an empty vector, so callers may loop over or search the result without a check.
std::vector<std::string> uci_answer(EngineProcess& engine) {
    engine.send("uci");
    auto lines = engine.read_until("uciok", 20s * engine_slowness());
    EXPECT_TRUE(lines.has_value()) << "no uciok";
    return lines.value_or(std::vector<std::string>{});
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
}

TEST(BuildFeatures, BookLinesOnlyWhereTheBuildHasABook) {
    std::string book = read_test_data("books/small.bin");
    ASSERT_FALSE(book.empty());
    // The engine runs as a copy in the folder that also receives small.bin, so the book really
    // lies beside the program.
    EngineProcess engine({.copy_binary = true, .files = {{"small.bin", book}}});
    std::vector<std::string> lines = uci_answer(engine);
    bool own_book = has_line_starting(lines, "option name OwnBook");
    bool opening_book = has_line_starting(lines, "option name Opening Book");
    if (engine_has_book_and_bench()) {
        // With && here and || below, a build that offers just one of the two options fails in
        // either branch.
        EXPECT_TRUE(own_book && opening_book) << "a book beside the program is not offered";
    } else {
        EXPECT_FALSE(own_book || opening_book) << "a build without a book offers one";
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10s * engine_slowness()), 0);
}

TEST(BuildFeatures, EveryNameInTheUciAnswerCarriesTheVersionText) {
    std::string version = engine_version_text();
    EngineProcess engine;
    for (const std::string& line : uci_answer(engine)) {
        size_t at = line.find("Torvane ");
        if (at == std::string::npos) continue;
        // The 8 is the length of "Torvane ". compare() stops at the end of a line that is too
        // short, and the shorter text then counts as unequal, so a cut-off version fails as well.
        EXPECT_EQ(line.compare(at, 8 + version.size(), "Torvane " + version), 0) << line;
    }
}

TEST(BuildFeatures, BenchIsIgnoredWithoutTheCommand) {
    if (engine_has_book_and_bench()) GTEST_SKIP() << "this build has \"bench\"";
    EngineProcess engine;
    // The three spellings cover the plain word, upper case and the form with an argument. None may
    // be answered or keep "readyok" from coming.
    for (const char* line : {"bench", "BENCH", "bench 5"}) {
        engine.send(line);
        engine.send("isready");
        auto lines = engine.read_until("readyok", 20s * engine_slowness());
        ASSERT_TRUE(lines) << "no readyok after " << line;
        // The "readyok" line is part of the result, so a size of 1 means nothing else was said,
        // and front() exists whenever the read succeeded.
        EXPECT_EQ(lines->size(), 1u) << line << " gave " << lines->front();
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10s * engine_slowness()), 0);
}

}  // namespace
