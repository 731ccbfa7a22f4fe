/*
 * Checks the text that send_line and send_info_string put on standard output, byte for byte, by
 * capturing the stream around each call. The single-threaded tests pin down line endings, the
 * length limit and the replacement of characters that could break a line. The last one runs two
 * threads at once and reads the captured text back line by line to show that lines do not mix.
 */
#include "uci/output.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

// A plain function pointer accepts only lambdas that capture nothing, so the test that loops over
// a table does its own capturing.
std::string captured(void (*send)()) {
    testing::internal::CaptureStdout();
    send();
    return testing::internal::GetCapturedStdout();
}

TEST(OutputChannel, SendLineWritesOneLine) {
    // Empty text prints nothing at all, not even a line end, whereas a lone "\n" prints a blank
    // line. A newline is added only when the text lacks one.
    EXPECT_EQ(captured([] { send_line(""); }), "");
    EXPECT_EQ(captured([] { send_line("bestmove e2e4\n"); }), "bestmove e2e4\n");
    EXPECT_EQ(captured([] { send_line("readyok"); }), "readyok\n");
    EXPECT_EQ(captured([] { send_line("\n"); }), "\n");
}

TEST(OutputChannel, InfoStringIsCutAt2036Characters) {
    std::string out = captured([] { send_info_string(std::string(3000, 'x')); });
    // The limit counts the text alone: with the 12 characters of "info string " the line is 2048
    // long, plus its newline.
    EXPECT_EQ(out, "info string " + std::string(2036, 'x') + "\n");
}

TEST(OutputChannel, InfoStringCrAndNulBecomeQuestionMarks) {
    using namespace std::string_literals;
    struct Case {
        std::string text, expected;
    };
    // The s suffix keeps the length of each literal, so the text after an embedded NUL is not
    // lost. Only CR and NUL are replaced; escape, tab, 0x01 and bytes above 0x7f pass through as
    // they are.
    const Case cases[] = {
        {"a\rbestmove e2e4"s, "info string a?bestmove e2e4\n"s},
        {"x\0y"s, "info string x?y\n"s},
        {"\r\r\0"s, "info string ???\n"s},
        {"\x1b[2J\t\x01"s, "info string \x1b[2J\t\x01\n"s},
        {"\xe9t\xe9 ok"s, "info string \xe9t\xe9 ok\n"s},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        send_info_string(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
    }
}

TEST(OutputChannel, ConcurrentInfoStringsStayWholeLines) {
    constexpr int LINES = 2000;
    testing::internal::CaptureStdout();
    // The two threads use different letters and lengths, so a line pieced together from both
    // matches neither expected text.
    std::thread a([] { for (int i = 0; i < LINES; ++i) send_info_string(std::string(300, 'a')); });
    std::thread b([] { for (int i = 0; i < LINES; ++i) send_info_string(std::string(200, 'b')); });
    // Both threads must have finished before the capture is read, or late lines would be missed.
    a.join();
    b.join();
    std::istringstream out(testing::internal::GetCapturedStdout());
    int count = 0;
    for (std::string line; std::getline(out, line); ++count) {
        bool whole = line == "info string " + std::string(300, 'a') || line == "info string " + std::string(200, 'b');
        // An assertion that stops at the first broken line avoids thousands of repeated failures.
        ASSERT_TRUE(whole) << line.substr(0, 80);
    }
    // Whole lines alone would not reveal a dropped one, so the total must also come to 4000.
    EXPECT_EQ(count, 2 * LINES);
}

}  // namespace
