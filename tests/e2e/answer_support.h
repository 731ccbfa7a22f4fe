// Answers of the engine to one command line, framed by "isready".
#pragma once

#include "support/engine_driver.h"

#include <gtest/gtest.h>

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
