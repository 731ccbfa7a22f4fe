// Times the handling of command lines of 1,000 to 500,000 words: the split into
// words, a lookup of a word the line lacks, the command loop's tests on a line
// that is no command, and the "go", "setoption" and "position" parsers with the
// many words after what they read.
#include <chrono>
#include <cstdio>
#include <string>

#include "board/initialise.h"
#include "uci/command_loop.h"
#include "uci/command_words.h"
#include "uci/control.h"
#include "uci/go_command.h"
#include "uci/options.h"
#include "uci/position_command.h"

namespace {

std::string many_words(const char* start, int words) {
    std::string line = start;
    for (int i = 0; i < words; ++i) line += " x";
    return line;
}

// Milliseconds per call, over enough calls to fill about a quarter of a second.
template <typename Step>
double milliseconds_per_call(Step step) {
    using Clock = std::chrono::steady_clock;
    int calls = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration spent{};
    do {
        step();
        ++calls;
        spent = Clock::now() - start;
    } while (spent < std::chrono::milliseconds(250));
    return std::chrono::duration<double, std::milli>(spent).count() / calls;
}

}  // namespace

int main() {
    initialise_engine();
    std::printf("%8s %10s %10s %10s %10s %10s %10s  (ms per line)\n", "words", "split", "lookup", "dispatch", "go",
                "setoption", "position");
    for (int words : {1000, 10000, 100000, 500000}) {
        const std::string plain = many_words("x", words - 1);
        const std::string go = many_words("go depth 1", words - 3);
        const std::string setoption = many_words("setoption name UCI_ShowCurrLine value false", words - 5);
        const std::string position = many_words("position startpos", words - 2);
        volatile size_t sink = 0;
        const double split = milliseconds_per_call([&] { sink = sink + split_words(plain).words.size(); });
        const double lookup =
            milliseconds_per_call([&] { sink = sink + static_cast<size_t>(find_word_index("isready", plain) + 1); });
        input_line = plain;
        const double dispatch = milliseconds_per_call(dispatch_command_line);
        const double go_parse = milliseconds_per_call([&] { parse_go_limits(go, engine_control.limits); });
        const double option = milliseconds_per_call([&] { handle_setoption(setoption); });
        const double position_parse = milliseconds_per_call([&] { handle_position(position); });
        std::printf("%8d %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f\n", words, split, lookup, dispatch, go_parse, option,
                    position_parse);
    }
    return 0;
}
