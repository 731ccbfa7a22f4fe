/*
 * Checks how a command line is taken apart: fetching the n-th word, reading it as a number and
 * finding the index of a word. Tables of literal lines first fix the results on plain text. The
 * last test then takes those functions as the reference for the overloads that work on a line
 * split once by split_words, so both forms must agree.
 */
#include "uci/command_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Words count from 0, and an empty expected word means the line has none at that index.
struct WordCase {
    const char* text;
    int32_t n;
    const char* word;
};

TEST(CommandWords, GetWordSplitsOnBlanksOnly) {
    const WordCase cases[] = {
        {"go depth 12", 0, "go"},       {"go depth 12", 2, "12"},    {"go depth 12", 3, ""},
        {"go depth 12", -1, ""},        {"   go", 0, "go"},           {"", 0, ""},
        {"a  b   c  ", 2, "c"},         {"a  b   c  ", 3, ""},        {"tab\tword x", 0, "tab\tword"},
        {"quit\r", 0, "quit\r"},
    };
    for (const WordCase& c : cases) {
        EXPECT_EQ(std::string(get_word(c.n, c.text)), c.word) << '"' << c.text << "\" word " << c.n;
    }
}

struct NumberCase {
    const char* text;
    int32_t value;
};

TEST(CommandWords, WordAsIntReadsSignAndLeadingDigits) {
    // Numbers outside 32 bits stop at the nearest limit. The lowest is written as -2147483647 - 1
    // because 2147483648 itself does not fit an int.
    const NumberCase cases[] = {
        {"go 250", 250},          {"go  007", 7},           {"go -100", -100},
        {"go 12a", 12},           {"go abc", 0},            {"go", 0},
        {"go +5", 5},             {"go -", 0},              {"go 99999999999", 2147483647},
        {"go -99999999999", -2147483647 - 1}, {"go 2147483647", 2147483647}, {"go -2147483648", -2147483647 - 1},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(get_word_as_int(1, c.text), c.value) << c.text;
    EXPECT_EQ(get_word_as_int(-1, "go 5"), 0);
}

TEST(CommandWords, FindWordIndexFirstExactMatch) {
    EXPECT_EQ(find_word_index("depth", "go depth 12"), 1);
    EXPECT_EQ(find_word_index("DEPTH", "go depth 12"), -1);
    EXPECT_EQ(find_word_index("x", "a x b x"), 1);
    EXPECT_EQ(find_word_index("go", "   go"), 0);
    EXPECT_EQ(find_word_index("go", ""), -1);
    EXPECT_EQ(find_word_index("go", "    "), -1);
    EXPECT_EQ(find_word_index("", "a b"), -1);
    EXPECT_EQ(find_word_index("dep", "go depth"), -1);
}

// The line split once must answer every lookup as the text itself does.
TEST(CommandWords, SplitLineAnswersAsTheText) {
    std::string long_line = "go   ";
    // With "go" at 0 and the fillers at 1 to 100000, "depth" lands at 100001 and "7" at 100002;
    // 100003 is past the end.
    for (int i = 0; i < 100000; ++i) long_line += "x ";
    long_line += "depth 7  ";
    const std::string texts[] = {"go depth 12", "   go", "", "    ", "a  b   c  ", "tab\tword x",
                                 "quit\r",      "a x b x", "go -100 12a", long_line};
    const char* sought[] = {"go", "depth", "x", "b", "c", "", "dep", "tab\tword", "quit", "quit\r", "12a"};
    for (const std::string& text : texts) {
        const std::string shown = text.substr(0, 20);
        const WordList list = split_words(text);
        for (int32_t n : {-1, 0, 1, 2, 3, 4, 100001, 100002, 100003}) {
            const std::string from_text = get_word(n, text);
            EXPECT_EQ(get_word(n, list), from_text) << '"' << shown << "\" word " << n;
            EXPECT_EQ(get_word_as_int(n, list), get_word_as_int(n, text)) << '"' << shown << "\" word " << n;
        }
        for (const char* word : sought) {
            const int32_t index = find_word_index(word, text);
            EXPECT_EQ(find_word_index(word, list), index) << '"' << shown << "\" finding " << word;
            if (index >= 0) {
                // A successful search also leaves the word it found in the shared word_buffer.
                EXPECT_EQ(word_buffer, word);
            }
        }
    }
    EXPECT_EQ(find_word_index("depth", long_line), 100001);
    EXPECT_EQ(std::string(get_word(100002, long_line)), "7");
}

}  // namespace
