// The files of tests/data (TORVANE_DATA_DIR). A missing or empty file fails the
// calling test with its path; the readers still return something safe to index, so
// no test goes on to crash on a table that was never read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

inline std::string test_data_path(std::string_view name) {
    return std::string(TORVANE_DATA_DIR) + "/" + std::string(name);
}

inline std::string read_test_data(std::string_view name) {
    const std::string path = test_data_path(name);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    if (in) contents << in.rdbuf();
    std::string bytes = contents.str();
    if (bytes.empty()) ADD_FAILURE() << "test data file missing or empty: " << path;
    return bytes;
}

inline std::vector<std::string> test_data_lines(std::string_view name) {
    std::istringstream in(read_test_data(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline constexpr size_t POLYGLOT_RANDOM_COUNT = 781;

// The published Polyglot Random64 table as the data file lists it. A short or missing
// file fails the test and yields zeros, so keys computed from it are wrong, not a crash.
inline std::vector<uint64_t> polyglot_random_table() {
    std::vector<uint64_t> table;
    for (const std::string& line : test_data_lines("polyglot-random64.txt"))
        if (!line.empty() && line[0] != '#') table.push_back(std::strtoull(line.c_str(), nullptr, 16));
    if (table.size() != POLYGLOT_RANDOM_COUNT) {
        ADD_FAILURE() << test_data_path("polyglot-random64.txt") << " holds " << table.size()
                      << " values, not " << POLYGLOT_RANDOM_COUNT;
        table.assign(POLYGLOT_RANDOM_COUNT, 0);
    }
    return table;
}
