/*
 * Cuts command text into words at blanks and looks them up by number or by content. One scanner
 * does the cutting, and it serves both raw text, walked again on each call, and a WordList, which
 * is split once and then indexed directly. Extracted and matched words are copied into the shared
 * word_buffer, so a returned pointer is good only until the next extraction or match.
 */
#include "uci/command_words.h"

#include "uci/command_loop.h"

#include <limits>

std::string word_buffer;

namespace {

// The next word at or after position, which is moved past it; empty after the
// last word. Every lookup walks its text once with this, so a line of many words
// costs no more than its length.
std::string_view next_word(std::string_view text, size_t& position) {
    while (position < text.size() && text[position] == ' ') ++position;
    const size_t start = position;
    while (position < text.size() && text[position] != ' ') ++position;
    return text.substr(start, position - start);
}

// Word n of text without copying it, or an empty view.
std::string_view word_at(int32_t n, std::string_view text) {
    if (n < 0) return {};
    size_t position = 0;
    std::string_view word = next_word(text, position);
    // Stops at the first empty word, so a huge n costs no more than one walk of the text.
    for (int32_t index = 0; index < n && !word.empty(); ++index) word = next_word(text, position);
    return word;
}

std::string_view word_at(int32_t n, const WordList& list) {
    if (n < 0 || static_cast<size_t>(n) >= list.words.size()) return {};
    return list.words[static_cast<size_t>(n)];
}

// Stops at the first character that is not a digit: "12x" gives 12, a lone "-" gives 0.
int32_t parse_saturating(std::string_view word) {
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
    int64_t value = 0;
    // The limit is 2147483648, one above the largest int32_t, so that "-2147483648" still parses
    // exactly.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        value = value * 10 + (word[i] - '0');
        // Clamping after each digit keeps the next multiplication by ten far inside 64 bits,
        // however long the digit run.
        if (value > limit) value = limit;
    }
    if (negative) return static_cast<int32_t>(-value);
    // An unsigned "2147483648" reaches the limit and comes back as 2147483647.
    return static_cast<int32_t>(value >= limit ? limit - 1 : value);
}

// Reached only on a match; a failed search leaves word_buffer as it was.
int32_t found_at(int32_t index, std::string_view word) {
    word_buffer.assign(word);
    return index;
}

}  // namespace

WordList split_words(std::string_view text) {
    WordList list;
    size_t position = 0;
    for (std::string_view word = next_word(text, position); !word.empty(); word = next_word(text, position))
        list.words.push_back(word);
    return list;
}

const char* get_word(int32_t n, std::string_view text) {
    word_buffer.assign(word_at(n, text));
    return word_buffer.c_str();
}

const char* get_word(int32_t n, const WordList& list) {
    word_buffer.assign(word_at(n, list));
    return word_buffer.c_str();
}

int32_t get_word_as_int(int32_t n, std::string_view text) { return parse_saturating(get_word(n, text)); }

int32_t get_word_as_int(int32_t n, const WordList& list) { return parse_saturating(get_word(n, list)); }

int32_t find_word_index(std::string_view word, std::string_view text) {
    if (word.empty()) return -1;
    size_t position = 0;
    for (int32_t j = 0;; ++j) {
        std::string_view candidate = next_word(text, position);
        if (candidate.empty()) return -1;
        if (candidate == word) return found_at(j, candidate);
    }
}

int32_t find_word_index(std::string_view word, const WordList& list) {
    if (word.empty()) return -1;
    for (size_t j = 0; j < list.words.size(); ++j) {
        if (list.words[j] == word) return found_at(static_cast<int32_t>(j), list.words[j]);
    }
    return -1;
}

int32_t find_command_word(std::string_view word) { return find_word_index(word, input_line); }
