// libFuzzer target for the position readers: the input is one "position" line
// (or, when it starts with 'F', a FEN), read as the command loop would.
// Built only with clang and -DTORVANE_LIBFUZZER=ON (see tests/tools/CMakeLists.txt).
#include "board/fen.h"
#include "board/initialise.h"
#include "board/perft.h"
#include "board/position.h"
#include "uci/position_command.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialised = [] {
        if (!std::freopen("/dev/null", "w", stdout)) return false;
        initialise_engine();
        return set_position_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    }();
    if (!initialised) return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text[0] == 'F') {
        // A refused FEN leaves the position as it was.
        const uint64_t before = board.key;
        const int32_t count_before = game_history_count;
        if (!set_position_from_fen(text.substr(1)) && (board.key != before || game_history_count != count_before))
            __builtin_trap();
    } else {
        handle_position(text);
    }
    // Whatever was accepted must be a sound position: counting leaves the board as
    // it was, and the colour-mirrored board has the same counts.
    const uint64_t key = board.key;
    const uint64_t occupied = board.occupied;
    const uint64_t count = perft(2);
    if (board.key != key || board.occupied != occupied) __builtin_trap();
    // The flip swaps the castling rights but keeps the rules' squares, which a
    // side without rights may still hold from an earlier position.
    if (board.chess960 || (board.castling_rights != 0 && board.castling_rights != 15)) return 0;
    flip_board();
    const uint64_t flipped = perft(2);
    flip_board();
    if (flipped != count || board.key != key) __builtin_trap();
    return 0;
}
