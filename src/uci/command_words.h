// Words of a command line, looked up by position and by text. Only the blank
// separates words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Holds the word of the last extraction; every call below overwrites it.
extern std::string word_buffer;

// The words of one text, found in one walk over it. The views point into the
// text, which must outlive them.
struct WordList {
    std::vector<std::string_view> words;
};

WordList split_words(std::string_view text);

// Word n (from 0) of text, or "" when there is none.
const char* get_word(int32_t n, std::string_view text);
const char* get_word(int32_t n, const WordList& list);

// Word n read as a decimal number: optional sign, leading digits, saturating
// at the 32-bit range; no digits give 0.
int32_t get_word_as_int(int32_t n, std::string_view text);
int32_t get_word_as_int(int32_t n, const WordList& list);

// Number of the first word of text equal to word (case matters), or -1.
int32_t find_word_index(std::string_view word, std::string_view text);
int32_t find_word_index(std::string_view word, const WordList& list);

// find_word_index on the current command line.
int32_t find_command_word(std::string_view word);
