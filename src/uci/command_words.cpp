#include "uci/command_words.h"

#include "uci/command_loop.h"

#include <limits>

std::string word_buffer;

namespace {

// Returns word n of text without copying it, or an empty view.
std::string_view word_at(int32_t n, std::string_view text) {
    if (n < 0) return {};
    size_t position = 0;
    for (int32_t index = 0;; ++index) {
        while (position < text.size() && text[position] == ' ') ++position;
        if (position >= text.size()) return {};
        size_t end = text.find(' ', position);
        if (end == std::string_view::npos) end = text.size();
        if (index == n) return text.substr(position, end - position);
        position = end;
    }
}

int32_t parse_saturating(std::string_view word) {
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
    int64_t value = 0;
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        value = value * 10 + (word[i] - '0');
        if (value > limit) value = limit;
    }
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value >= limit ? limit - 1 : value);
}

}  // namespace

const char* get_word(int32_t n, std::string_view text) {
    word_buffer.assign(word_at(n, text));
    return word_buffer.c_str();
}

int32_t get_word_as_int(int32_t n, std::string_view text) {
    return parse_saturating(get_word(n, text));
}

int32_t find_word_index(std::string_view word, std::string_view text) {
    if (word.empty()) return -1;
    for (int32_t j = 0;; ++j) {
        std::string_view candidate = word_at(j, text);
        if (candidate.empty()) return -1;
        if (candidate == word) {
            word_buffer.assign(candidate);
            return j;
        }
    }
}

int32_t find_command_word(std::string_view word) { return find_word_index(word, input_line); }
