// Starts the real engine as a child process in a temporary folder, writes lines to
// its standard input and reads its standard output with timeouts.
//
// The engine command is TORVANE_ENGINE from the environment when set (words split
// at blanks, so "qemu-arm /path/torvane" or "wine /path/torvane.exe" drive a
// cross-built engine), else the host build's binary.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct EngineSetup {
    // Copy the engine binary into the temporary folder and run the copy, so that
    // files placed beside it are in the program's folder.
    bool copy_binary = false;
    // Files written into the temporary folder before start: name and contents.
    std::vector<std::pair<std::string, std::string>> files;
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
    // or end of output.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Lines up to and including the first one that starts with prefix; the last
    // element is that line. Empty optional when it did not come in time.
    std::optional<std::vector<std::string>> read_until(const std::string& prefix,
                                                       std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Every line that arrives within the time given.
    std::vector<std::string> read_for(std::chrono::milliseconds duration);

    // Exit status, or nothing if the process has not ended in time (it is then killed).
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    const std::string& folder() const { return folder_; }
    std::string read_file(const std::string& name) const;

private:
    std::string folder_;
    int pid_ = -1;
    int to_engine_ = -1;
    int from_engine_ = -1;
    std::string pending_;
    bool output_closed_ = false;
    std::optional<int> exit_status_;
};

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
