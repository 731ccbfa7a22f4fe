#include "support/engine_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<std::string> engine_command() {
    const char* from_env = std::getenv("TORVANE_ENGINE");
    std::string command = from_env && *from_env ? from_env : TORVANE_DEFAULT_ENGINE;
    std::vector<std::string> words;
    std::istringstream stream(command);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

int engine_slowness() {
    const char* value = std::getenv("TORVANE_SLOW");
    int slow = value ? std::atoi(value) : 1;
    return slow > 0 ? slow : 1;
}

bool engine_is_windows() {
    std::vector<std::string> words = engine_command();
    return !words.empty() && words.back().ends_with(".exe");
}

std::string engine_version_text() {
    const char* text = std::getenv("TORVANE_EXPECT_VERSION");
    return text && *text ? text : "1.0 x64 np";
}

bool engine_has_book_and_bench() {
    const char* value = std::getenv("TORVANE_EXPECT_BOOK");
    return !(value && std::string(value) == "0");
}

EngineProcess::EngineProcess(const EngineSetup& setup) {
    std::string pattern = (fs::temp_directory_path() / "torvane-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    for (const auto& [name, contents] : setup.files) {
        std::ofstream out(fs::path(folder_) / name, std::ios::binary);
        out << contents;
    }
    std::vector<std::string> words = engine_command();
    if (setup.copy_binary) {
        fs::path binary = words.back();
        fs::path copy = fs::path(folder_) / binary.filename();
        fs::copy_file(binary, copy);
        words.back() = copy.string();
    }

    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) dup2(null_fd, 2);
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        if (chdir(folder_.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_engine_ = in_pipe[1];
    from_engine_ = out_pipe[0];
    signal(SIGPIPE, SIG_IGN);
}

EngineProcess::~EngineProcess() {
    if (to_engine_ >= 0) close(to_engine_);
    if (!exit_status_) wait_exit(std::chrono::seconds(5));
    if (from_engine_ >= 0) close(from_engine_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void EngineProcess::send_raw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && to_engine_ >= 0) {
        ssize_t n = write(to_engine_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void EngineProcess::send(const std::string& line) { send_raw(line + "\n"); }

void EngineProcess::close_input() {
    if (to_engine_ >= 0) close(to_engine_);
    to_engine_ = -1;
}

std::optional<std::string> EngineProcess::read_line(std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (output_closed_) return std::nullopt;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd descriptor{from_engine_, POLLIN, 0};
        int ready = poll(&descriptor, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[65536];
        ssize_t n = read(from_engine_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            output_closed_ = true;
            continue;
        }
        pending_.append(chunk, static_cast<size_t>(n));
    }
}

std::optional<std::vector<std::string>> EngineProcess::read_until(const std::string& prefix,
                                                                  std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    std::vector<std::string> lines;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) left = std::chrono::milliseconds(0);
        std::optional<std::string> line = read_line(left);
        if (!line) return std::nullopt;
        lines.push_back(*line);
        if (line->starts_with(prefix)) return lines;
    }
}

std::vector<std::string> EngineProcess::read_for(std::chrono::milliseconds duration) {
    Clock::time_point deadline = Clock::now() + duration;
    std::vector<std::string> lines;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return lines;
        std::optional<std::string> line = read_line(left);
        if (!line) {
            if (output_closed_) return lines;
            continue;
        }
        lines.push_back(*line);
    }
}

std::optional<int> EngineProcess::wait_exit(std::chrono::milliseconds timeout) {
    if (exit_status_) return exit_status_;
    if (pid_ <= 0) return std::nullopt;
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_status_;
        }
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            exit_status_ = 128 + SIGKILL;
            return std::nullopt;
        }
        usleep(2000);
    }
}

std::string EngineProcess::read_file(const std::string& name) const {
    std::ifstream in(fs::path(folder_) / name, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}
