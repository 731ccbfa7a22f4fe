// Answers of the engine to one command line, framed by "isready", and safe access to
// the lines of an answer that may have come back empty or short.
#pragma once

#include "support/engine_driver.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Sends a line and then "isready"; returns what came before "readyok".
inline std::vector<std::string> answer_to(EngineProcess& engine, const std::string& line) {
    engine.send(line);
    engine.send("isready");
    auto lines = engine.read_until("readyok", std::chrono::seconds(20) * engine_slowness());
    EXPECT_TRUE(lines.has_value()) << "no readyok after " << line;
    if (!lines) return {};
    lines->pop_back();
    return *lines;
}

// The first or last line of an answer; "" when there is none (the read that came back
// empty has already failed the test).
inline std::string first_line(const std::vector<std::string>& lines) { return lines.empty() ? "" : lines.front(); }
inline std::string last_line(const std::vector<std::string>& lines) { return lines.empty() ? "" : lines.back(); }

// Word n of a line (blank-separated), or "" when the line is shorter.
inline std::string word_of(const std::string& line, size_t n) {
    std::istringstream in(line);
    std::string word;
    for (size_t i = 0; i <= n; ++i)
        if (!(in >> word)) return "";
    return word;
}
