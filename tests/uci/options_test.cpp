// "setoption": which words name an option, which values set it, and the "Hash"
// resize that happens only when the size changes.
#include "board/initialise.h"
#include "search/hash_table.h"
#include "uci/command_words.h"
#include "uci/control.h"
#include "uci/options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// UnknownNamesChangeNothing expects 64 MB without setting it, so each test has to leave the table
// as the next one expects to find it. The option flags get no such reset: a test that changes one
// must put it back itself or set it before relying on it.
class SetOptionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Other suites in the same program may have initialised the engine already, and the check
        // keeps that from being done twice.
        if (!engine_control.engine_initialised.load()) initialise_engine();
    }
    void TearDown() override { resize_hash_table(64); }

    // Runs the line and returns what it printed.
    static std::string set(const std::string& line) {
        testing::internal::CaptureStdout();
        handle_setoption(line);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(SetOptionTest, HashResizesOnlyWhenTheSizeChanges) {
    EXPECT_EQ(set("setoption name Hash value 128"), "");
    EXPECT_EQ(engine_control.hash_mb, 128);
    // The mask is the entry count minus 4, so its two low bits are clear and a masked index falls
    // on a multiple of four. At 32768 entries per MB, 128 MB gives 128 * 32768 = 4194304.
    EXPECT_EQ(hash_mask + 4, 4194304u);
    HashEntry* table = hash_table;
    // A table freed and allocated again could come back at the same address, so comparing pointers
    // is not enough. The key written here survives only if the entries were not cleared either.
    table[7].key = 0x1234;
    set("setoption name HASH value 128");
    EXPECT_EQ(hash_table, table);
    EXPECT_EQ(hash_table[7].key, 0x1234u) << "the same size cleared the table";
    set("setoption name hash value 2");
    EXPECT_EQ(engine_control.hash_mb, 2);
    EXPECT_EQ(hash_mask + 4, 65536u);
}

TEST_F(SetOptionTest, HashValuesOutsideTheServedRangeAreClamped) {
    struct Case {
        const char* line;
        int32_t used;
    };
    // Zero, a negative number, a missing word and a word that is no number all end at the lower
    // bound of 2 MB, while 4096 ends at the upper bound of 1024.
    const Case cases[] = {
        {"setoption name Hash value 0", 2},    {"setoption name Hash value", 2},
        {"setoption name Hash value -5", 2},   {"setoption name Hash value lots", 2},
        {"setoption name Hash value 4096", 1024},
    };
    // Going back to 64 MB before each row matters because four rows in a row expect 2: without it,
    // a line that did nothing would still pass on the size left by the row before.
    for (const Case& c : cases) {
        set("setoption name Hash value 64");
        std::string said = set(c.line);
        // Words count from 0, so in "setoption name Hash value 4096" the number is word 4. The
        // message shows the number as the engine parsed it, not the text typed, which is why the
        // expected string calls the same parser.
        EXPECT_EQ(said, "info string Hash " + std::to_string(get_word_as_int(4, c.line)) + " MB is out of range: using " +
                            std::to_string(c.used) + " MB\n")
            << c.line;
        EXPECT_EQ(engine_control.hash_mb, c.used) << c.line;
        EXPECT_EQ(hash_mask + 4, uint64_t(c.used) * 32768u) << c.line;
    }
    set("setoption name Hash value 64");
}

TEST_F(SetOptionTest, FlagsAreSetOnlyByTrueOrTRUE) {
    struct Case {
        const char* line;
        // Pointing at the atomic itself lets one table cover several flags, and the value is read
        // only after the line has run.
        const std::atomic<int32_t>* flag;
        int32_t expected;
    };
    // The rows depend on their order, because a flag keeps its value from one row to the next.
    // "Uci_Chess960 value false" expects 1 only because the row above set it, and the last two
    // rows expect the 1 left by "Show Search STATISTICS value true". A recognised name with any
    // other value, or with none, clears the flag.
    const Case cases[] = {
        {"setoption name UCI_Chess960 value true", &engine_control.uci_chess960, 1},
        {"setoption name UCI_Chess960 value True", &engine_control.uci_chess960, 0},
        {"setoption name UCI_CHESS960 value TRUE", &engine_control.uci_chess960, 1},
        {"setoption name uci_chess960 value 1", &engine_control.uci_chess960, 0},
        {"setoption name UCI_chess960 value true", &engine_control.uci_chess960, 1},
        {"setoption name Uci_Chess960 value false", &engine_control.uci_chess960, 1},  // not a spelling
        {"setoption name UCI_Chess960", &engine_control.uci_chess960, 0},
        {"setoption name UCI_ShowCurrLine value true", &engine_control.show_current_line, 1},
        {"setoption name uci_showcurrline value no", &engine_control.show_current_line, 0},
        {"setoption name UCI_SHOWCURRLINE value TRUE", &engine_control.show_current_line, 1},
        {"setoption name Show Search Statistics value false", &engine_control.show_statistics, 0},
        {"setoption name Show Search STATISTICS value true", &engine_control.show_statistics, 1},
        // "Statistics" must stand at word 4.
        {"setoption name Statistics value false", &engine_control.show_statistics, 1},
        {"setoption name Show Statistics value false", &engine_control.show_statistics, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.line), "") << c.line;
        EXPECT_EQ(c.flag->load(), c.expected) << c.line;
    }
}

TEST_F(SetOptionTest, UnknownNamesChangeNothing) {
    // Starting from 1 makes a wrong match visible: "Opening UCI_Chess960 value false" has the
    // option name one word too late, and would clear the flag if it were searched for anywhere in
    // the line.
    engine_control.uci_chess960.store(1);
    for (const char* line : {"setoption name Ponder value false", "setoption name UCI_EngineAbout value x",
                             "setoption name Opening UCI_Chess960 value false", "setoption",
                             "setoption name"}) {
        EXPECT_EQ(set(line), "") << line;
        EXPECT_EQ(engine_control.uci_chess960.load(), 1) << line;
        EXPECT_EQ(engine_control.hash_mb, 64) << line;
    }
    // TearDown restores only the table size, so the flag is cleared by hand.
    engine_control.uci_chess960.store(0);
}

TEST_F(SetOptionTest, UciResetsItsAnnouncedFlagsButKeepsTheTableSize) {
    set("setoption name Hash value 128");
    // Each flag is set to the opposite of what is expected after "uci", so a flag that was left
    // alone fails its check.
    engine_control.uci_chess960.store(1);
    engine_control.show_current_line.store(1);
    engine_control.show_statistics.store(0);
    testing::internal::CaptureStdout();
    handle_uci();
    handle_isready();
    std::string said = testing::internal::GetCapturedStdout();
    // Only the end is compared, so the lines printed before "uciok" can change without breaking
    // this test.
    EXPECT_TRUE(said.ends_with("uciok\nreadyok\n")) << said;
    EXPECT_EQ(engine_control.uci_chess960.load(), 0);
    EXPECT_EQ(engine_control.show_current_line.load(), 0);
    EXPECT_EQ(engine_control.show_statistics.load(), 1);
    // The variable keeps naming the size the table was built for.
    EXPECT_EQ(engine_control.hash_mb, 128);
    // Asking for 128 MB again must count as no change. If "uci" had put another number in hash_mb,
    // this request would look like a new size and rebuild the table.
    HashEntry* table = hash_table;
    set("setoption name Hash value 128");
    EXPECT_EQ(hash_table, table);
}

#if TORVANE_WITH_BOOK
TEST_F(SetOptionTest, OwnBookFollowsItsValue) {
    set("setoption name OwnBook value true");
    EXPECT_EQ(engine_control.own_book.load(), 1);
    set("setoption name ownbook value false");
    EXPECT_EQ(engine_control.own_book.load(), 0);
    set("setoption name OWNBOOK value TRUE");
    EXPECT_EQ(engine_control.own_book.load(), 1);
    set("setoption name OwnBook value True");
    // The flag was 1 just before, so this shows that "True" turns the option off rather than being
    // ignored.
    EXPECT_EQ(engine_control.own_book.load(), 0);
}

TEST_F(SetOptionTest, BookNamesThatLeaveTheFolderAreRefused) {
    // Names with a parent step, a slash, a backslash or a drive letter get the same answer as a
    // plain name that does not exist, with the name repeated unchanged.
    for (const char* name : {"../x.bin", "sub/x.bin", "a\\x.bin", "c:x.bin", "x..bin", "notes.txt", "missing-book.bin"}) {
        EXPECT_EQ(set(std::string("setoption name Opening Book value ") + name),
                  std::string("info string Opening Book not found: ") + name + "\n");
    }
    // With no value the name is empty, which leaves the message ending in a space.
    EXPECT_EQ(set("setoption name opening BOOK value"), "info string Opening Book not found: \n");
    // The name is put together from the words of the line with one space between them, so the
    // longer runs of spaces typed here shrink to one.
    EXPECT_EQ(set("setoption name Opening Book value my    other   book.bin"),
              "info string Opening Book not found: my other book.bin\n");
}
#endif

}  // namespace
