// Feeds the engine random and hostile command sequences and checks that it
// stays sound: every batch is followed by "isready", which must be answered
// with "readyok" in time; the process never dies unless told to quit (and then
// exits with status 0); every "go" gets exactly one "bestmove", a legal move of
// the position the engine was in; and no output line holds a CR or NUL.
//
//   uci_fuzz [--seed N] [--steps N] [--seconds N] [--heavy] [--log FILE]
//
// The position is tracked by running the same command handlers in this process
// on every line that changes it, and the legal moves come from the move
// generator. --heavy mixes in the long scripted commands (bench, test,
// testperft). Exit status 0 when nothing went wrong; on a fault the seed, the
// step and the last lines sent are printed.
#include "board/castling.h"
#include "board/evasions.h"
#include "board/fen.h"
#include "board/initialise.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "support/engine_driver.h"
#include "uci/command_loop.h"
#include "uci/command_words.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/position_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Where faults and the summary go. It is stderr until main points it at a duplicate of the
// original standard output, because stdout itself is then sent to /dev/null.
FILE* report = stderr;

// The start position has to stay first: VALID_FENS[0] is what the board is reset to. The two
// positions with a lone black king on h8 are stalemate and mate, where the engine must answer
// "0000".
constexpr const char* VALID_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
    "4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
    "8/8/8/8/8/8/6k1/4K2R w K - 0 1",
    "qr1kbb1r/1pp2ppp/3npn2/3pN3/1p3P2/4PN2/P1PP2PP/QR1KBB1R w HBhb - 0 1",
    "rbbqnknr/pppppppp/8/8/8/8/PPPPPPPP/RBBQNKNR w HAha - 0 1",
    "qrknrnbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNRNBB w EBeb - 0 1",
    "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1",
    "8/P7/8/8/8/8/7p/k6K w - - 0 1",
    "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1",
    "k7/8/8/8/8/8/8/7K w - - 99 200",
};

constexpr const char* GO_KEYWORDS[] = {"wtime", "btime", "winc", "binc", "movestogo", "depth", "nodes",
                                       "mate", "movetime", "infinite", "ponder", "searchmoves"};
// Real names, the same names in other letter cases, one unknown name and an empty one.
constexpr const char* OPTION_NAMES[] = {"Hash", "Ponder", "OwnBook", "Opening Book", "UCI_ShowCurrLine",
                                        "UCI_Chess960", "UCI_EngineAbout", "Show Search Statistics", "hash",
                                        "HASH", "uci_chess960", "Statistics", "NoSuchOption", ""};
// Values around and beyond integer ranges, such as 2147483647 and a twenty-digit number, next to
// words that are no numbers and the keywords "value" and "name" themselves.
constexpr const char* ODD_VALUES[] = {"", "true", "false", "TRUE", "0", "-1", "1", "2", "64", "1024", "1025",
                                      "4096", "99999999999999999999", "-2147483648", "2147483647", "abc", "1e9",
                                      "0x10", "+5", "--3", "true false", "value", "name"};
constexpr const char* COMMAND_WORDS[] = {"uci", "isready", "go", "position", "stop", "ponderhit", "ucinewgame",
                                         "setoption", "debug", "quit", "test", "testbook", "bench", "testperft",
                                         "startpos", "fen", "moves", "name", "value", "on", "off"};

// Makes a line printable for the report and the log: a CR becomes \x0D. After 200 bytes the rest
// is replaced by the full length, so a line of a million bytes stays readable.
std::string escaped(const std::string& line) {
    std::string out;
    size_t shown = 0;
    for (unsigned char c : line) {
        if (++shown > 200) {
            out += "...(" + std::to_string(line.size()) + " bytes)";
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The legal moves of the board in both castling spellings (king's step and
// king takes rook), as the engine may print either.
std::set<std::string> legal_move_texts() {
    // The generators list moves that may still leave the king in check, so each one is tried with
    // make_move. A refused move is skipped without an undo and an accepted one is taken back at
    // once, which leaves the board as it was.
    std::set<std::string> texts;
    MoveList list;
    if (board.checkers_count)
        generate_evasions(board, list);
    else
        generate_moves(list);
    for (int i = 0; i < list.count; ++i) {
        Move* move = list.moves[i];
        UndoRecord undo;
        if (!make_move(board, list.pinned, move, undo)) continue;
        unmake_move(undo);
        // Square 0 is a1: the low three bits give the file and the bits above them the rank.
        // Square 28 has file 4 and rank index 3, so it prints as e4.
        auto square = [](int s) { return std::string{static_cast<char>('a' + (s & 7)), static_cast<char>('1' + (s >> 3))}; };
        constexpr char promotion_letters[8] = {0, 'n', 'b', 'r', 'q', 0, 0, 0};
        std::string text = square(move->from) + square(move->to);
        if (char p = promotion_letters[move->promotion & 7]) text.push_back(p);
        if (move->kind == MOVE_CASTLE) {
            // In Chess960 the king may castle without leaving its square. The king's step would
            // then read like g1g1, so only the spelling with the rook's square is kept.
            if (move->from != move->to) texts.insert(text);
            texts.insert(square(move->from) + square(castle_rules[move->index].rook_from));
        } else {
            texts.insert(text);
        }
    }
    return texts;
}

// Plays random legal moves from the position; returns their texts.
std::vector<std::string> random_game(std::mt19937_64& rng, int length) {
    // The moves stay made on the board, so the caller has to set up the base position first and
    // finds the board at the end of the game afterwards.
    std::vector<std::string> words;
    for (int n = 0; n < length; ++n) {
        MoveList list;
        if (board.checkers_count)
            generate_evasions(board, list);
        else
            generate_moves(list);
        std::vector<int> order(static_cast<size_t>(list.count));
        for (int i = 0; i < list.count; ++i) order[static_cast<size_t>(i)] = i;
        // Taking the first legal move of a shuffled order picks evenly among the legal moves
        // without having to test them all.
        std::shuffle(order.begin(), order.end(), rng);
        bool moved = false;
        for (int i : order) {
            Move* move = list.moves[i];
            UndoRecord undo;
            if (!make_move(board, list.pinned, move, undo)) continue;
            auto square = [](int s) { return std::string{static_cast<char>('a' + (s & 7)), static_cast<char>('1' + (s >> 3))}; };
            constexpr char promotion_letters[8] = {0, 'n', 'b', 'r', 'q', 0, 0, 0};
            std::string text = square(move->from);
            // Castling is written as king takes rook, e1h1 and not e1g1, which is one spelling for
            // standard and Chess960 games alike.
            text += square(move->kind == MOVE_CASTLE ? castle_rules[move->index].rook_from : move->to);
            if (char p = promotion_letters[move->promotion & 7]) text.push_back(p);
            words.push_back(text);
            moved = true;
            break;
        }
        // No move was legal, so the game ended in mate or stalemate and comes out shorter than
        // asked.
        if (!moved) break;
    }
    return words;
}

// One recorded game. The base goes right behind "position ", and the moves are legal when played
// from it in this order.
struct GameRecord {
    std::string base;  // "startpos" or "fen ..."
    std::vector<std::string> moves;
};

// One answer the engine still owes. The legal moves are those at the time the go was sent; when
// known is true, an empty set means mate or stalemate. When known is false, the move itself is not
// checked.
struct PendingGo {
    std::set<std::string> legal;
    bool known;
    std::string line;
    // A scripted command (bench, test): its own searches print any number of
    // bestmoves before the next "readyok".
    bool scripted = false;
};

// True when the engine reads the line as bench, test or a perft suite.
bool is_scripted_command(const std::string& sent) {
    // The word finder takes only the word, so the line has to be put into the shared input_line
    // first. A call therefore overwrites whatever the caller had placed there.
    input_line = sent;
    if (!input_line.empty() && input_line.back() == '\r') input_line.pop_back();
    auto whole = [](const char* lower, const char* upper) { return input_line == lower || input_line == upper; };
    // For bench the first word decides, so "bench 5" counts. The others must be the whole line, so
    // "test 5" does not.
    return find_command_word("bench") == 0 || find_command_word("BENCH") == 0 || whole("test", "TEST") ||
           whole("testperft", "TESTPERFT") || whole("testperft960", "TESTPERFT960") || whole("testbook", "TESTBOOK");
}

// Reads the engine's output on a thread of its own: a writer that stops reading
// while it sends a long line would block on a full pipe as the engine blocks on
// its output, and neither would go on.
struct OutputPump {
    // Guards lines and closed, which the reading thread fills and next_line empties. ready is
    // signalled after each line and once more when the output ends.
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> lines;
    bool closed = false;
    std::thread thread;
};

// Drives one engine at a time in batches of random commands. send_line writes a line to the engine
// and then mirrors it on the board of this process; a go adds an entry to pending_, and
// take_output_line settles the entries from the front as bestmoves arrive. Methods returning bool
// give false after a fault, which has then already been reported through fail, and run stops at
// the first one.
class Fuzzer {
public:
    Fuzzer(uint64_t seed, bool heavy, FILE* log) : rng_(seed), seed_(seed), heavy_(heavy), log_(log) {}
    ~Fuzzer() { stop_engine(); }

    bool run(long steps, long seconds);
    long commands() const { return commands_; }
    long batches() const { return batches_; }
    long book_moves() const { return book_moves_; }

private:
    // The random choices all come from this one generator, so adding, removing or reordering a
    // draw changes what a given seed produces.
    std::mt19937_64 rng_;
    uint64_t seed_;
    bool heavy_;
    FILE* log_;
    std::unique_ptr<EngineProcess> engine_;
    std::unique_ptr<OutputPump> pump_;
    // Oldest first, in the order the searches were sent, which is the order their answers are
    // expected in.
    std::deque<PendingGo> pending_;
    std::deque<std::string> recent_;
    std::vector<GameRecord> games_;
    // Built at the first start that wants a book and reused by later ones, since building it
    // replays many positions.
    std::string book_;
    // False from a scripted command until run has put both sides back on the start position; a go
    // sent in between has its bestmove counted but not judged.
    bool model_known_ = true;
    bool slow_batch_ = false;
    // Set once a scripted command is about to be sent, so that it is the last command of its
    // batch.
    bool batch_closed_ = false;
    long commands_ = 0;
    long batches_ = 0;
    long book_moves_ = 0;
    long step_ = 0;
    std::string failure_;

    // Gives 0 to n - 1. n must be above zero, since it is the divisor; callers with a container
    // that may be empty test that first.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    // Factor applied to the long time limits, so that a slow engine build is not taken for a
    // hanging one.
    int slowness() const { return engine_slowness(); }

    void make_games();
    std::string make_book();
    void start_engine();
    void stop_engine();
    std::optional<std::string> next_line(milliseconds timeout);
    bool fail(const std::string& why);
    void note_sent(const std::string& line);
    bool send_line(const std::string& line, const std::string& ending = "\n");
    void mirror(const std::string& line);
    bool take_output_line(const std::string& text);
    bool sync(milliseconds timeout);
    bool pass_scripted();
    bool finish_searches();
    bool quit_and_restart(bool by_eof, bool restart = true);

    std::string random_bytes(int length, bool high);
    std::string random_word();
    std::string mangled_fen();
    std::string position_line();
    std::string go_line();
    std::string setoption_line();
    std::string odd_line();
    bool one_command();
};

// Records 24 games for position_line and make_book to draw on. Every third one begins at the start
// position, and every fourth one runs for up to 1000 moves, so games 0 and 12 are both.
void Fuzzer::make_games() {
    for (int g = 0; g < 24; ++g) {
        GameRecord game;
        const char* fen = VALID_FENS[pick(static_cast<int>(std::size(VALID_FENS)))];
        game.base = g % 3 == 0 ? "startpos" : std::string("fen ") + fen;
        set_position_from_fen(g % 3 == 0 ? VALID_FENS[0] : fen);
        // Long games pass the engine's move limit; the history holds 1,024 keys.
        game.moves = random_game(rng_, g % 4 == 0 ? 1000 : 10 + pick(300));
        games_.push_back(std::move(game));
    }
    // Playing the games moved the shared board and its history, so both go back to a new game.
    new_game_clear();
    set_position_from_fen(VALID_FENS[0]);
}

// A book of the tracked positions' keys with hostile entries: random move
// fields, moves of the wrong piece, promotions that are none, the king onto its
// own rook, weights of 0 and 65535. The engine may only ever play legal ones.
std::string Fuzzer::make_book() {
    struct Entry {
        uint64_t key;
        uint16_t move, weight;
    };
    std::vector<Entry> entries;
    auto add_position = [&] {
        const int count = 1 + pick(6);
        for (int i = 0; i < count; ++i) {
            // The 16 random bits are the fallback. With legal moves at hand, half of the entries
            // are replaced by a legal move, 30 percent by a half-plausible one, and the remaining
            // 20 percent stay random.
            uint16_t move = static_cast<uint16_t>(rng_());
            const std::set<std::string> legal = legal_move_texts();
            if (chance(50) && !legal.empty()) {
                auto it = legal.begin();
                std::advance(it, pick(static_cast<int>(legal.size())));
                const std::string& t = *it;
                const int from = (t[0] - 'a') + 8 * (t[1] - '1');
                const int to = (t[2] - 'a') + 8 * (t[3] - '1');
                const int promotion = t.size() > 4 ? static_cast<int>(std::string("nbrq").find(t[4])) + 1 : 0;
                // Packs the move as a Polyglot book does: target in the low six bits, origin in
                // the next six, promotion above. e2e4 is 12 << 6 | 28 = 796, and e7e8q is 4 << 12
                // | 52 << 6 | 60 = 19772.
                move = static_cast<uint16_t>(promotion << 12 | from << 6 | to);
            } else if (chance(60)) {
                const int from = pick(2) ? board.king_square[board.side_to_move] : pick(64);
                // chance(20) acts as a factor of 0 or 1, so one entry in five carries a random
                // promotion field. Half of the time the origin is the king of the side to move,
                // which also yields odd castling moves.
                move = static_cast<uint16_t>((pick(8) << 12) * chance(20) | from << 6 | pick(64));
            }
            const uint16_t weights[] = {0, 1, 65535, static_cast<uint16_t>(rng_())};
            // The entries of one position share its key, so the engine has to choose among legal
            // and impossible moves with weights that may be zero.
            entries.push_back({board.key, move, weights[pick(4)]});
        }
    };
    for (const char* fen : VALID_FENS) {
        set_position_from_fen(fen);
        add_position();
    }
    for (const GameRecord& game : games_) {
        std::string line = "position " + game.base + " moves";
        for (size_t i = 0; i < game.moves.size() && i < 12; ++i) {
            // The line grows by one move and is replayed from the base each time, so the book
            // covers the positions after the first, second and up to the twelfth move.
            line += " " + game.moves[i];
            handle_position(line);
            add_position();
        }
    }
    // A Polyglot book is ordered by key, as readers look a position up by binary search; unsorted
    // entries would hardly be found.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::string bytes;
    auto put = [&](uint64_t value, int size) {
        // Numbers are stored with the highest byte first: 0x1234 in two bytes gives 0x12, then
        // 0x34. The four fields add up to 16 bytes an entry.
        for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    for (const Entry& e : entries) {
        put(e.key, 8);
        put(e.move, 2);
        put(e.weight, 2);
        put(rng_(), 4);
    }
    if (chance(30)) bytes.append(static_cast<size_t>(1 + pick(15)), '\x7f');  // a torn last entry
    new_game_clear();
    set_position_from_fen(VALID_FENS[0]);
    return bytes;
}

// Ends the engine (killed when it does not end at the end of its input) and
// the reader with it.
void Fuzzer::stop_engine() {
    // Does nothing when no engine runs. Otherwise the order matters: the process has to end first
    // so that the reader sees the end of the output and join returns, and the pump and engine go
    // last because the reader holds plain pointers to both.
    if (!engine_) return;
    engine_->close_input();
    engine_->wait_exit(milliseconds(10000) * slowness());
    pump_->thread.join();
    pump_.reset();
    engine_.reset();
}

// The next output line, or nothing on timeout or once the output has ended.
std::optional<std::string> Fuzzer::next_line(milliseconds timeout) {
    // Lines queued before the output closed are still handed out, since closed only ends the
    // waiting. The empty result does not tell a timeout from an ended engine; callers ask
    // wait_exit for that.
    std::unique_lock lock(pump_->mutex);
    pump_->ready.wait_for(lock, timeout, [this] { return !pump_->lines.empty() || pump_->closed; });
    if (pump_->lines.empty()) return std::nullopt;
    std::string line = std::move(pump_->lines.front());
    pump_->lines.pop_front();
    return line;
}

void Fuzzer::start_engine() {
    stop_engine();
    EngineSetup setup;
    if (chance(40)) {
        // In the program's folder the book is found and played.
        setup.copy_binary = true;
        if (book_.empty()) book_ = make_book();
        setup.files.push_back({"fuzz.bin", book_});
        // The second file holds 0 to 15 zero bytes, which is less than one whole entry.
        if (chance(30)) setup.files.push_back({"Torvane-empty.bin", std::string(static_cast<size_t>(pick(16)), '\0')});
    }
    // "debug on" writes here: a folder of the log's name cannot be opened as a file.
    engine_ = std::make_unique<EngineProcess>(setup);
    pump_ = std::make_unique<OutputPump>();
    // The thread gets plain pointers, so engine_ and pump_ must not be replaced before stop_engine
    // has joined it. That is why this method begins with stop_engine.
    pump_->thread = std::thread([engine = engine_.get(), pump = pump_.get()] {
        for (;;) {
            std::optional<std::string> line = engine->read_line(std::chrono::hours(24));
            // The lock is taken only after the read has returned; held during the read, it would
            // keep next_line out for as long as the engine is silent.
            std::lock_guard guard(pump->mutex);
            if (!line) pump->closed = true;
            else pump->lines.push_back(std::move(*line));
            pump->ready.notify_all();
            if (!line) return;
        }
    });
    if (chance(30)) mkdir((engine_->folder() + "/" + LOG_FILE_NAME).c_str(), 0755);
    // A new process owes no bestmove and stands at the start position, so the tracked state is
    // brought to the same point before the first line is sent and mirrored.
    pending_.clear();
    new_game_clear();
    set_position_from_fen(VALID_FENS[0]);
    model_known_ = true;
    // As a GUI starts it; "uci" also finds the book.
    if (chance(80)) send_line("uci");
}

// Returns false in all cases, so that a caller can report and give up in one statement.
bool Fuzzer::fail(const std::string& why) {
    failure_ = why;
    std::fprintf(report, "uci_fuzz: FAULT at step %ld (seed %llu): %s\nlast lines sent:\n", step_,
                 static_cast<unsigned long long>(seed_), why.c_str());
    for (const std::string& line : recent_) std::fprintf(report, "  > %s\n", line.c_str());
    if (engine_) {
        // A short wait lets an engine that is going down finish before its report is taken.
        engine_->wait_exit(milliseconds(100));
        std::fprintf(report, "%s\n", engine_->report().c_str());
    }
    return false;
}

// Keeps the last 40 lines for a fault report. Lines that bypass send_line, such as "isready" and
// "stop", are noted too and so are part of the command count.
void Fuzzer::note_sent(const std::string& line) {
    recent_.push_back(escaped(line));
    if (recent_.size() > 40) recent_.pop_front();
    if (log_) std::fprintf(log_, "%s\n", escaped(line).c_str());
    ++commands_;
}

// The engine's own tests on the line decide what it does; the same handlers run
// here so that the tracked position stays the engine's.
void Fuzzer::mirror(const std::string& sent) {
    input_line = sent;
    if (!input_line.empty() && input_line.back() == '\r') input_line.pop_back();
    auto first = [](const char* lower, const char* upper) {
        return find_command_word(lower) == 0 || find_command_word(upper) == 0;
    };
    auto whole = [](const char* lower, const char* upper) { return input_line == lower || input_line == upper; };
    if (whole("uci", "UCI")) handle_uci();
    if (first("go", "GO")) {
        // The legal moves are taken now and not when the answer comes, because later lines of the
        // batch may change the tracked board while the search is still running.
        PendingGo go{model_known_ ? legal_move_texts() : std::set<std::string>{}, model_known_, sent};
        pending_.push_back(std::move(go));
    }
    // A line the engine refuses or reads only in part goes through the same handler here, so both
    // sides end on the same position.
    if (first("position", "POSITION")) handle_position(input_line);
    if (first("ucinewgame", "UCINEWGAME")) new_game_clear();
    if (first("setoption", "SETOPTION")) {
        const std::string line = input_line;
        // In "setoption name Hash value 64" the option's name is word 2. The hash and the book
        // have no bearing on which moves are legal, so these options are left to the engine alone.
        bool hash_or_book = find_word_index("Hash", line) == 2 || find_word_index("hash", line) == 2 ||
                            find_word_index("HASH", line) == 2 || find_word_index("Opening", line) == 2 ||
                            find_word_index("opening", line) == 2 || find_word_index("OPENING", line) == 2;
        if (!hash_or_book) handle_setoption(line);
    }
    if (is_scripted_command(sent)) {
        // The scripted command runs positions of its own, so the tracked board no longer tells
        // where the engine stands.
        model_known_ = false;
        slow_batch_ = true;
        pending_.push_back(PendingGo{{}, false, sent, true});
    }
}

bool Fuzzer::send_line(const std::string& line, const std::string& ending) {
    // Only the final newline is left out: with "\r\n" the CR stays part of the line, as the engine
    // receives it, and shows up as \x0D in the log.
    note_sent(line + (ending == "\n" ? "" : ending.substr(0, ending.size() - 1)));
    engine_->send_raw(line + ending);
    mirror(line + ending.substr(0, ending.size() - 1));
    return true;
}

// Checks a line of engine output; false on a fault.
bool Fuzzer::take_output_line(const std::string& text) {
    // The length is given because a plain literal would end at the NUL and only the CR would be
    // searched for.
    if (text.find_first_of(std::string("\r\0", 2)) != std::string::npos)
        return fail("CR or NUL inside an output line: " + escaped(text));
    if (text == "info string Torvane Book Move!") ++book_moves_;
    if (text.rfind("bestmove", 0) != 0) return true;
    // A scripted entry lets bestmoves pass without being used up. It has to be tested before an
    // entry is taken, or the first bestmove would remove it and the second would look like one too
    // many.
    if (!pending_.empty() && pending_.front().scripted) return true;
    if (pending_.empty()) return fail("bestmove without a go: " + text);
    PendingGo go = std::move(pending_.front());
    pending_.pop_front();
    std::string move = get_word(1, text);
    if (!go.known) return true;
    // Without a legal move the only right answer is "0000"; otherwise the move has to be in the
    // set, which holds both spellings of castling.
    if (go.legal.empty() ? move != "0000" : go.legal.count(move) == 0)
        return fail("bestmove " + move + " is not legal here (" + std::to_string(go.legal.size()) +
                    " legal moves) after " + escaped(go.line));
    return true;
}

// Sends "isready" and reads up to "readyok", checking the lines on the way.
bool Fuzzer::sync(milliseconds timeout) {
    // Sent past the mirror, since "isready" changes nothing that is tracked.
    note_sent("isready");
    engine_->send("isready");
    // The deadline covers the whole exchange, so an engine that keeps printing without ever
    // answering still runs out of time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return fail("no readyok in time");
        std::optional<std::string> line = next_line(left);
        if (!line) {
            // Tells an engine that has ended from one that is merely silent, so that the report
            // names the right fault.
            if (std::optional<int> status = engine_->wait_exit(milliseconds(200)))
                return fail("engine died, status " + std::to_string(*status));
            return fail("no readyok in time");
        }
        if (!take_output_line(*line)) return false;
        if (*line == "readyok") return true;
    }
}

// The scripted commands print lines of their own, "readyok" among them: their
// end is marked by a line that only the engine's complaint about a made-up move
// word can hold.
bool Fuzzer::pass_scripted() {
    // The step number makes the word differ from batch to batch, so a mark left over from an
    // earlier batch cannot end this wait.
    const std::string word = "fuzzmark" + std::to_string(step_);
    // Goes through send_line so that the tracked board takes the same position; the made-up word
    // is refused on both sides.
    send_line("position startpos moves " + word);
    const std::string expected = "info string illegal move " + word;
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(600000) * slowness();
    for (;;) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return fail("scripted command did not end in time");
        std::optional<std::string> line = next_line(left);
        if (!line) return fail("engine silent or gone during a scripted command");
        if (*line == expected) break;
        if (!take_output_line(*line)) return false;
    }
    while (!pending_.empty() && pending_.front().scripted) pending_.pop_front();
    return true;
}

// Stops any search and reads the bestmoves still owed.
bool Fuzzer::finish_searches() {
    // With nothing owed there is no search to stop, and neither "stop" nor "isready" is sent.
    if (pending_.empty()) return true;
    note_sent("stop");
    engine_->send("stop");
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(20000) * slowness();
    while (!pending_.empty()) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return fail("no bestmove after stop");
        std::optional<std::string> line = next_line(left);
        if (!line) return fail("no bestmove after stop (engine silent or gone)");
        if (!take_output_line(*line)) return false;
    }
    // With the queue now empty, a second bestmove for one of the searches would turn up before
    // "readyok" and be reported as one without a go.
    return sync(milliseconds(20000) * slowness());
}

// Ends the engine by "quit" or by closing its input and demands a clean end either way: owed
// bestmoves printed, process gone, status 0. The last call of a run passes restart as false, so no
// new engine is started.
bool Fuzzer::quit_and_restart(bool by_eof, bool restart) {
    if (by_eof) {
        note_sent("<end of input>");
        engine_->close_input();
    } else {
        note_sent("quit");
        engine_->send(chance(50) ? "quit" : "QUIT");
    }
    // A running search still prints its move on the way out.
    for (;;) {
        // Reads until the output ends or stays silent for the time limit. The checks after the
        // loop tell these two apart.
        std::optional<std::string> line = next_line(milliseconds(20000) * slowness());
        if (!line) break;
        if (!take_output_line(*line)) return false;
    }
    if (!pending_.empty()) return fail("search ended by quit without its bestmove");
    std::optional<int> status = engine_->wait_exit(milliseconds(10000) * slowness());
    if (!status) return fail("engine did not exit after quit");
    if (*status != 0) return fail("exit status " + std::to_string(*status) + " after quit");
    if (restart) start_engine();
    return true;
}

std::string Fuzzer::random_bytes(int length, bool high) {
    std::string bytes;
    for (int i = 0; i < length; ++i) {
        int c = high ? pick(256) : 32 + pick(95);
        // A newline would make two lines for the engine out of what is mirrored here as one.
        if (c == '\n') c = ' ';
        bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

std::string Fuzzer::random_word() {
    switch (pick(6)) {
    case 0: return COMMAND_WORDS[pick(static_cast<int>(std::size(COMMAND_WORDS)))];
    // The random shift gives numbers of all sizes and both signs, from 64 bits wide down to just 0
    // or -1 at a shift of 63.
    case 1: return std::to_string(static_cast<int64_t>(rng_()) >> pick(64));
    case 2: return random_bytes(1 + pick(12), false);
    case 3: return random_bytes(1 + pick(6), true);
    case 4: {
        std::string w;
        // Shaped like a move, but files run to j and ranks from 0 to 9, so some squares lie off
        // the board. One in five gets a further letter, which need not be a promotion piece.
        w += static_cast<char>('a' + pick(10));
        w += static_cast<char>('0' + pick(10));
        w += static_cast<char>('a' + pick(10));
        w += static_cast<char>('0' + pick(10));
        if (chance(20)) w += "nbrqkpx"[pick(7)];
        return w;
    }
    default: return std::string(static_cast<size_t>(1 + pick(3000)), "x1/"[pick(3)]);
    }
}

std::string Fuzzer::mangled_fen() {
    std::string fen = VALID_FENS[pick(static_cast<int>(std::size(VALID_FENS)))];
    std::vector<std::string> fields;
    for (int n = 0;; ++n) {
        std::string word = get_word(n, fen);
        if (word.empty()) break;
        fields.push_back(word);
    }
    const int mutations = 1 + pick(4);
    for (int m = 0; m < mutations; ++m) {
        // At least one field is always left, since the trimming case keeps the first, so this draw
        // and the uses of fields[0] below stay in range.
        const size_t f = static_cast<size_t>(pick(static_cast<int>(fields.size())));
        std::string& field = fields[f];
        switch (pick(14)) {
        case 0:  // change a character
            // An earlier mutation may have emptied the field, and then there is no character to
            // draw.
            if (!field.empty()) field[static_cast<size_t>(pick(static_cast<int>(field.size())))] =
                static_cast<char>(chance(20) ? pick(256) : "pnbrqkPNBRQK12345678/-wbKQkqA-Ha-h9x"[pick(36)]);
            break;
        case 1:  // drop a character
            if (!field.empty()) field.erase(static_cast<size_t>(pick(static_cast<int>(field.size()))), 1);
            break;
        case 2:  // insert a character
            field.insert(static_cast<size_t>(pick(static_cast<int>(field.size()) + 1)), 1,
                         "pnbrqkPNBRQK18/ 9"[pick(17)]);
            break;
        case 3:  // an extra rank
            fields[0] += "/" + std::string(chance(50) ? "8" : "pppppppp");
            break;
        case 4:  // a rank too few
            if (size_t slash = fields[0].rfind('/'); slash != std::string::npos) fields[0].erase(slash);
            break;
        case 5:  // drop trailing fields
            // Keeps between one field and all but one.
            if (fields.size() > 1) fields.resize(static_cast<size_t>(1 + pick(static_cast<int>(fields.size()) - 1)));
            break;
        case 6:  // a huge word
            field = std::string(static_cast<size_t>(900 + pick(3000)), "p8/K"[pick(4)]);
            break;
        case 7:  // castling letters
            if (fields.size() > 2) {
                fields[2].clear();
                for (int i = 0, n = 1 + pick(8); i < n; ++i) fields[2] += "KQkqABCDEFGHabcdefgh-XYZ0"[pick(25)];
            }
            break;
        case 8:  // en-passant nonsense
            if (fields.size() > 3) {
                const char* eps[] = {"e3", "e6", "d6", "a3", "h6", "z9", "a", "-", "e9", "a0", "h3x", "ee", "e4", "--"};
                fields[3] = eps[pick(static_cast<int>(std::size(eps)))];
            }
            break;
        case 9:  // side to move
            if (fields.size() > 1) {
                const char* sides[] = {"w", "b", "W", "B", "x", "-", "white", "black", "bw", ""};
                fields[1] = sides[pick(static_cast<int>(std::size(sides)))];
            }
            break;
        case 10:  // counters
            // Adds a field instead of replacing one. This may move the vector's storage, so field
            // must not be used after it in this case.
            fields.push_back(std::to_string(static_cast<int64_t>(rng_()) >> pick(64)));
            break;
        case 11:  // a king too many or too few
            field = std::string(chance(50) ? "kk" : "") + field;
            break;
        case 12:  // pieces on squares that give check or are impossible
            // Overwrites up to three characters at the start of the placement; the minimum covers
            // a field that has become shorter than that.
            fields[0].replace(0, std::min<size_t>(fields[0].size(), 3), chance(50) ? "KQk" : "PPP");
            break;
        default:  // random characters
            field = random_bytes(1 + pick(80), chance(30));
            break;
        }
    }
    std::string text;
    // One FEN in ten has 1000 to 2999 spaces between its fields, which makes the line long without
    // adding a word.
    const std::string gap = chance(10) ? std::string(static_cast<size_t>(1000 + pick(2000)), ' ') : " ";
    for (const std::string& field : fields) {
        if (!text.empty()) text += gap;
        text += field;
    }
    return text;
}

std::string Fuzzer::position_line() {
    std::string line = chance(5) ? "POSITION " : "position ";
    switch (pick(8)) {
    case 0: return line + "fen " + mangled_fen();
    case 1: return line + "fen " + mangled_fen() + " moves " + random_word() + " " + random_word();
    case 2: {  // legal-looking words after the start
        line += "startpos moves";
        for (int i = 0, n = pick(20); i < n; ++i) line += " " + random_word();
        return line;
    }
    case 3:
    case 4: {  // a recorded game, whole, cut, or spoiled at a random move
        const GameRecord& game = games_[static_cast<size_t>(pick(static_cast<int>(games_.size())))];
        line += game.base + (chance(5) ? " MOVES" : " moves");
        size_t end = game.moves.size();
        // Cuts the game at 0 to end moves, so a cut may leave no move at all or the whole game.
        if (chance(40) && end > 0) end = static_cast<size_t>(pick(static_cast<int>(end) + 1));
        for (size_t i = 0; i < end; ++i) line += " " + game.moves[i];
        if (chance(20)) line += " " + random_word();
        return line;
    }
    case 5: return line + "fen " + VALID_FENS[pick(static_cast<int>(std::size(VALID_FENS)))];
    case 6: {
        const char* odd[] = {"", "fen", "startpos", "moves", "moves e2e4", "fen moves", "startpos moves",
                             "startpos e2e4", "fen startpos", "fen 8/8/8/8/8/8/8/8 w - - moves e2e4",
                             "startpos moves e2e4 e7e5 moves", "startpos moves e1g1", "startpos  moves   e2e4   "};
        return line + odd[pick(static_cast<int>(std::size(odd)))];
    }
    default: return line + "startpos";
    }
}

std::string Fuzzer::go_line() {
    std::string line = chance(5) ? "GO" : "go";
    if (chance(10)) return line;
    // One to five keywords, drawn independently, so a line may repeat one or combine limits that
    // contradict each other.
    const int words = 1 + pick(5);
    for (int i = 0; i < words; ++i) {
        std::string keyword = GO_KEYWORDS[pick(static_cast<int>(std::size(GO_KEYWORDS)))];
        if (chance(5))
            for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        line += " " + keyword;
        switch (pick(9)) {
        case 0: break;  // value missing
        case 1: line += " -" + std::to_string(pick(100000)); break;
        case 2: line += " " + std::to_string(rng_()); break;
        case 3: line += " abc"; break;
        // One more than the largest signed 32-bit number.
        case 4: line += " 2147483648"; break;
        // Four times in nine the value is small, to keep searches short: depth 0 to 3, nodes 0 to
        // 19999, and 0 to 299 for the rest.
        default: line += " " + std::to_string(pick(keyword == "depth" ? 4 : keyword == "nodes" ? 20000 : 300)); break;
        }
    }
    return line;
}

std::string Fuzzer::setoption_line() {
    std::string line = "setoption";
    if (chance(5)) return line;
    if (chance(90)) line += " name";
    const char* name = OPTION_NAMES[pick(static_cast<int>(std::size(OPTION_NAMES)))];
    line += " ";
    line += name;
    // Book names get a list of their own: missing files, folders, devices and, one time in five, a
    // name of 200 to 999 letters.
    if (std::strcmp(name, "Opening Book") == 0 && chance(80)) {
        const char* books[] = {"", "nosuch.bin", "..", "/", ".", "/dev/null", "/proc/self/mem",
                               "/dev/zero", "a b c", "torvane-log.txt"};
        std::string book = chance(20) ? std::string(static_cast<size_t>(200 + pick(800)), 'b')
                                      : books[pick(static_cast<int>(std::size(books)))];
        return line + " value " + book;
    }
    if (chance(90)) line += " value";
    if (chance(90)) line += std::string(" ") + ODD_VALUES[pick(static_cast<int>(std::size(ODD_VALUES)))];
    return line;
}

std::string Fuzzer::odd_line() {
    switch (pick(12)) {
    case 0: return "";
    case 1: return std::string(static_cast<size_t>(1 + pick(2000)), ' ');
    case 2: return random_bytes(1 + pick(200), true);
    // 4095, 4096 or 4097 characters, to land on both sides of a buffer of that size.
    case 3: return std::string(static_cast<size_t>(4096 + pick(3) - 1), 'a');
    case 4: return "go " + std::string(static_cast<size_t>(5000 + pick(5000)), ' ') + "depth 1";
    // One below, at, or one above the engine's own limit for a line.
    case 5: return std::string(MAX_INPUT_LINE - 1 + static_cast<size_t>(pick(3)), chance(50) ? ' ' : 'z');
    case 6: return std::string(static_cast<size_t>(1100000 + pick(100000)), 'q');
    case 7: {
        std::string words;
        for (int i = 0, n = 1 + pick(10); i < n; ++i) words += random_word() + " ";
        return words;
    }
    case 8: return "\t" + std::string(COMMAND_WORDS[pick(static_cast<int>(std::size(COMMAND_WORDS)))]);
    case 9: return std::string(chance(50) ? "debug on" : "debug off");
    case 10: return "debug " + random_word();
    default: return "isready extra";
    }
}

bool Fuzzer::one_command() {
    std::string ending = "\n";
    if (chance(8)) ending = "\r\n";
    // Out of 100 draws, 22 are positions, 22 searches, 10 stops, 5 ponderhits, 10 options, 3
    // "ucinewgame" or "uci", 2 quits and 2 lines with a NUL or CR. The rest are odd lines, less 2
    // for scripted commands when heavy_ is set.
    int kind = pick(100);
    std::string line;
    if (kind < 22) {
        line = position_line();
    } else if (kind < 44) {
        line = go_line();
    } else if (kind < 54) {
        line = chance(70) ? "stop" : "STOP";
    } else if (kind < 59) {
        line = "ponderhit";
    } else if (kind < 69) {
        line = setoption_line();
    } else if (kind < 72) {
        line = chance(50) ? "ucinewgame" : "uci";
    } else if (kind < 74) {
        // The new engine takes the remaining commands of the same batch.
        return chance(80) ? quit_and_restart(false) : quit_and_restart(true);
    } else if (kind < 76) {
        // A NUL byte or a lone CR inside a line: the next line must still be read.
        const char* odd[] = {"go depth 1", "isready", "stop", "xyz", ""};
        line = std::string(odd[pick(5)]) + (chance(50) ? std::string(1, '\0') : std::string("\r")) + random_word();
    } else if (kind < 78 && heavy_) {
        const char* scripted[] = {"test", "testbook", "bench", "testperft"};
        line = scripted[pick(4)];
    } else {
        // The long scripted commands only where asked for.
        do line = odd_line();
        while (!heavy_ && is_scripted_command(line));
    }
    // Tested on the text and not on the kind drawn, because with heavy_ an odd line can turn out
    // to be a scripted command too.
    if (is_scripted_command(line)) batch_closed_ = true;
    return send_line(line, ending);
}

bool Fuzzer::run(long steps, long seconds) {
    // Has to come before start_engine, which may build the book from these games.
    make_games();
    start_engine();
    send_line("ucinewgame");
    send_line("position startpos");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The clock is looked at only between batches, so a run may go past its seconds by the length
    // of one batch.
    for (step_ = 0; step_ < steps && std::chrono::steady_clock::now() < end; ++step_) {
        slow_batch_ = false;
        batch_closed_ = false;
        for (int i = 0, n = 1 + pick(5); i < n && !batch_closed_; ++i) {
            if (!one_command()) return false;
            // A pause of up to 20 ms now and then lets a search get under way, so that the next
            // command meets the engine both idle and thinking.
            if (chance(30)) usleep(static_cast<useconds_t>(pick(20000)));
        }
        // Must come before sync: a "readyok" printed by the scripted command itself would
        // otherwise be taken for the answer and leave the two sides out of step.
        if (slow_batch_ && !pass_scripted()) return false;
        if (!sync(milliseconds(20000) * slowness())) return false;
        if (!model_known_) {
            // Brings the engine and the tracked board to the same position again, after which
            // bestmoves can be judged once more.
            send_line("ucinewgame");
            send_line("position startpos");
            model_known_ = true;
        }
        // Done only at times, so in the other batches a running search carries over and meets the
        // commands of the next one.
        if (chance(30) && !finish_searches()) return false;
        ++batches_;
    }
    if (!finish_searches()) return false;
    return quit_and_restart(false, false);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    // Large enough that by default the seconds end the run. For a run of fixed length, --steps has
    // to come with enough --seconds.
    long steps = 1000000000;
    long seconds = 10;
    bool heavy = false;
    FILE* log = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--steps" && i + 1 < argc) steps = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--seconds" && i + 1 < argc) seconds = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--heavy") heavy = true;
        else if (arg == "--log" && i + 1 < argc) log = std::fopen(argv[++i], "w");
        else {
            std::fprintf(stderr, "usage: uci_fuzz [--seed N] [--steps N] [--seconds N] [--heavy] [--log FILE]\n");
            return 2;
        }
    }
    // The handlers run here to track the position print their replies: keep them
    // off the report.
    report = fdopen(dup(STDOUT_FILENO), "w");
    // Without a buffer, a fault report is written out at once, even if this process should end
    // abruptly afterwards.
    std::setvbuf(report, nullptr, _IONBF, 0);
    if (!std::freopen("/dev/null", "w", stdout)) return 2;
    initialise_engine();
    Fuzzer fuzzer(seed, heavy, log);
    const bool sound = fuzzer.run(steps, seconds);
    // The seed is printed on success as well, so that any run can be repeated with --seed.
    std::fprintf(report, "uci_fuzz: seed %llu, %ld commands in %ld batches, %ld book moves: %s\n",
                 static_cast<unsigned long long>(seed), fuzzer.commands(), fuzzer.batches(), fuzzer.book_moves(),
                 sound ? "no fault" : "FAULT");
    if (log) std::fclose(log);
    return sound ? 0 : 1;
}
