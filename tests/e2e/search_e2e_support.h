// Shared helpers of the search end-to-end tests.
#pragma once

#include "answer_support.h"
#include "support/engine_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace search_e2e {

using namespace std::chrono_literals;

inline std::chrono::milliseconds scaled(std::chrono::milliseconds base) { return base * engine_slowness(); }

// True once "uci" has announced the statistics option, which its answer
// switches on: every search then ends with the statistics line.
inline bool statistics_shown = false;

// "uci" and "isready".
inline void start_uci(EngineProcess& engine) {
    engine.send("uci");
    auto answer = engine.read_until("uciok", scaled(20s));
    ASSERT_TRUE(answer);
    statistics_shown = false;
    for (const std::string& line : *answer)
        if (line.find("Show Search Statistics") != std::string::npos) statistics_shown = true;
    engine.send("isready");
    ASSERT_TRUE(engine.read_until("readyok", scaled(20s)));
}

inline std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The word after `key` in the line, or "".
inline std::string value_after(const std::string& line, const std::string& key) {
    std::vector<std::string> words = words_of(line);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == key) return words[i + 1];
    return "";
}

// The moves after " pv ".
inline std::string pv_of(const std::string& line) {
    size_t at = line.find(" pv ");
    return at == std::string::npos ? "" : line.substr(at + 4);
}

// Sends the position and the go line; returns every line up to and including
// "bestmove" and the statistics line after it when that is shown.
inline std::vector<std::string> search(EngineProcess& engine, const std::string& position, const std::string& go,
                                       std::chrono::milliseconds timeout = 60s) {
    engine.send(position);
    engine.send(go);
    auto lines = engine.read_until("bestmove", scaled(timeout));
    EXPECT_TRUE(lines) << go << " gave no bestmove";
    if (!lines) return {};
    if (statistics_shown) {
        auto tail = engine.read_until("info string QNodes", scaled(10s));
        EXPECT_TRUE(tail) << "no statistics line";
        if (tail) lines->insert(lines->end(), tail->begin(), tail->end());
    }
    return *lines;
}

inline std::vector<std::string> lines_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}

}  // namespace search_e2e
