// Starts the real engine as a child process in a temporary folder, writes lines to
// its standard input and reads its standard output with timeouts.
//
// The engine command is TORVANE_ENGINE from the environment when set (words split
// at blanks, so "qemu-arm /path/torvane" or "wine /path/torvane.exe" drive a
// cross-built engine), else the host build's binary.
//
// The engine's stderr (an emulator's messages included) is kept in the file
// ENGINE_STDERR_FILE of its folder. A read that finds the engine gone or waits
// in vain hands a report (exit status or signal, and that stderr) to the
// trouble handler.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

inline constexpr const char* ENGINE_STDERR_FILE = "engine-stderr.txt";

struct EngineSetup {
    // Copy the engine binary into the temporary folder and run the copy, so that
    // files placed beside it are in the program's folder.
    bool copy_binary = false;
    // Files written into the temporary folder before start: name and contents.
    std::vector<std::pair<std::string, std::string>> files;
    // Words of the command to start instead of the engine (run in the folder).
    std::vector<std::string> command = {};
};

class EngineProcess {
public:
    explicit EngineProcess(const EngineSetup& setup = {});
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    void send(const std::string& line);
    void send_raw(const std::string& bytes);
    void close_input();

    // The next output line, without its line end (LF or CR LF), or nothing on timeout
    // or end of output. A timeout, or an end of output with the process ending
    // abnormally, is reported to the trouble handler.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                         std::source_location where = std::source_location::current());
    // Lines up to and including the first one that starts with prefix; the last
    // element is that line. Empty optional when it did not come in time or the
    // output ended first; either is reported to the trouble handler.
    std::optional<std::vector<std::string>> read_until(const std::string& prefix,
                                                       std::chrono::milliseconds timeout = std::chrono::seconds(30),
                                                       std::source_location where = std::source_location::current());
    // Every line that arrives within the time given. An end of output with the
    // process ending abnormally is reported to the trouble handler.
    std::vector<std::string> read_for(std::chrono::milliseconds duration,
                                      std::source_location where = std::source_location::current());

    // Exit status, or nothing if the process has not ended in time (it is then killed).
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    const std::string& folder() const { return folder_; }
    std::string read_file(const std::string& name) const;

    // The command, its folder, whether and how the process ended (exit status or
    // signal) and its stderr so far, long output cut in the middle.
    std::string report();

private:
    enum class Read { line, timeout, end };
    Read next_line(std::chrono::steady_clock::time_point deadline, std::string& line);
    std::optional<int> reap(std::chrono::milliseconds timeout);
    void record_end(int wait_status);
    // The status as a shell gives it (128 + signal for a killed process).
    std::optional<int> exit_status() const;
    bool ended_abnormally();
    void trouble(const std::string& what, const std::source_location& where);
    void output_ended(const std::source_location& where);

    std::string folder_;
    std::string command_text_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point ended_;
    int pid_ = -1;
    int to_engine_ = -1;
    int from_engine_ = -1;
    std::string pending_;
    bool output_closed_ = false;
    // The process's end is also waited for on another thread than the reading one
    // (the fuzzer reads on a thread of its own).
    std::mutex process_mutex_;
    // waitpid's status once the process has ended.
    std::optional<int> wait_status_;
    bool killed_here_ = false;
    bool end_reported_ = false;
    bool stderr_shown_ = false;
};

// Receives the report of a read that found the engine gone or waited in vain,
// with the place of the read. The default prints it on stderr; the end-to-end
// tests make it a test failure (tests/e2e/engine_trouble_test.cpp).
using EngineTroubleHandler = void (*)(const std::string& report, const std::source_location& where);
void set_engine_trouble_handler(EngineTroubleHandler handler);

// Slowness factor of the engine under test: TORVANE_SLOW from the environment
// (e.g. 10 under qemu-arm), else 1. Tests scale depths and timeouts with it.
int engine_slowness();
// True when the engine under test is a Windows build (lines end in CR LF).
bool engine_is_windows();
// The engine command's words, as used to start it.
std::vector<std::string> engine_command();
// The version text the engine under test announces: TORVANE_EXPECT_VERSION when
// set (CI sets it for each deliverable), else the host build's "1.0 x64 np".
std::string engine_version_text();
// False when the engine under test is a build without the opening book and
// "bench" (the Linux 32-bit deliverables): TORVANE_EXPECT_BOOK=0. Tests of the
// book and of "bench" skip themselves then.
bool engine_has_book_and_bench();
