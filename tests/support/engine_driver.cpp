/*
 * Runs a command as a child process and talks to it through two pipes, with its stderr going to a
 * file. The constructor prepares the folder and forks; send_raw() feeds the child's input, and
 * next_line() cuts its output into lines for the three public readers. When a reader fails,
 * trouble() joins its message with report() and passes both to one process-wide handler. The
 * child's end is collected once, by reap() or wait_exit(), and kept under process_mutex_, because
 * two threads may wait for it. The destructor closes the input before it waits, so that the child
 * can end by itself.
 */
#include "support/engine_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
    // Words are split at whitespace with no quoting, so a path that contains a blank falls apart.
    // Other code here takes the last word as the engine binary.
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

int engine_slowness() {
    const char* value = std::getenv("TORVANE_SLOW");
    // atoi gives 0 for text that is no number; zero and negative values fall back to 1, so a
    // timeout multiplied by the factor does not vanish.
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
    // Only the exact text "0" switches these off; an unset or empty variable means they are there.
    return !(value && std::string(value) == "0");
}

namespace {

void print_trouble(const std::string& report, const std::source_location& where) {
    std::fprintf(stderr, "%s:%u: %s\n", where.file_name(), static_cast<unsigned>(where.line()), report.c_str());
}

// Shared by every EngineProcess and never null: the setter puts the default back when it is given
// null.
EngineTroubleHandler trouble_handler = print_trouble;

long long milliseconds_since(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
}

// Stderr as it is shown in a report: indented, control bytes replaced, long
// output cut in the middle (an emulator's start-up complaint comes first, a
// crash report last).
std::string shown_stderr(const std::string& text) {
    constexpr size_t head = 1000, tail = 3000;
    std::string kept = text;
    // For 5000 bytes the first 1000 and the last 3000 are kept and 1000 are reported as left out.
    // Up to 4000 bytes nothing is cut, so the two pieces cannot overlap.
    if (text.size() > head + tail) {
        kept = text.substr(0, head) + "\n[... " + std::to_string(text.size() - head - tail) + " bytes left out ...]\n" +
               text.substr(text.size() - tail);
    }
    std::string shown = "    | ";
    for (char c : kept) {
        if (c == '\r') continue;
        if (c == '\n') {
            shown += "\n    | ";
        } else {
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be replaced too, spoiling UTF-8 text.
            shown += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c;
        }
    }
    // A final newline leaves an empty row behind; its newline and prefix are 7 characters.
    if (shown.ends_with("\n    | ")) shown.resize(shown.size() - 7);
    return shown;
}

}  // namespace

void set_engine_trouble_handler(EngineTroubleHandler handler) { trouble_handler = handler ? handler : print_trouble; }

EngineProcess::EngineProcess(const EngineSetup& setup) {
    std::string pattern = (fs::temp_directory_path() / "torvane-e2e-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so afterwards pattern holds the real folder name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    for (const auto& [name, contents] : setup.files) {
        std::ofstream out(fs::path(folder_) / name, std::ios::binary);
        out << contents;
    }
    std::vector<std::string> words = setup.command.empty() ? engine_command() : setup.command;
    if (setup.copy_binary) {
        // Only the last word is copied: with "wine /path/torvane.exe" the launcher stays where it
        // is and the program runs from the folder.
        fs::path binary = words.back();
        fs::path copy = fs::path(folder_) / binary.filename();
        fs::copy_file(binary, copy);
        words.back() = copy.string();
    }
    for (const std::string& word : words) command_text_ += (command_text_.empty() ? "" : " ") + word;

    int in_pipe[2], out_pipe[2];
    // Close-on-exec: an engine started later must not hold this one's pipe ends, or
    // this one would never see the end of its input when the driver closes it.
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::string stderr_path = (fs::path(folder_) / ENGINE_STDERR_FILE).string();
    int stderr_fd = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (stderr_fd < 0) throw std::runtime_error("cannot create " + stderr_path);
    // Nothing is allocated between fork and exec: another thread may hold the heap's lock.
    std::vector<char*> argv;
    // The pointers refer to the strings in words, which must not change or go away before the
    // exec.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The copies made by dup2 do not inherit close-on-exec, so descriptors 0, 1 and 2 survive
        // the exec while the originals close.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(stderr_fd, 2);
        // The folder is changed before the exec, so a command given as a relative path is looked
        // up from the temporary folder.
        if (chdir(folder_.c_str()) != 0) _exit(126);
        execvp(argv[0], argv.data());
        // Descriptor 2 is already the stderr file, so this text turns up in the report. The error
        // name can be null for an unknown number, which the loop checks.
        const char* parts[] = {"cannot start ", argv[0], ": ", strerrorname_np(errno), "\n"};
        for (const char* part : parts) {
            if (part && write(2, part, std::strlen(part)) < 0) break;
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be written twice.
        _exit(127);
    }
    close(stderr_fd);
    // The parent must give up the child's ends: while it held the write end of the output pipe,
    // reading would not see the end of the output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_engine_ = in_pipe[1];
    from_engine_ = out_pipe[0];
    // Writing to an engine that has gone then fails with an error that send_raw() handles, instead
    // of ending the test process.
    signal(SIGPIPE, SIG_IGN);
}

EngineProcess::~EngineProcess() {
    if (to_engine_ >= 0) close(to_engine_);
    // Kills the child if closing its input did not end it within 5 seconds, so it has been
    // collected before its folder is removed.
    wait_exit(std::chrono::seconds(5));
    if (from_engine_ >= 0) close(from_engine_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void EngineProcess::send_raw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && to_engine_ >= 0) {
        // A pipe may take only part of the bytes, so the loop goes on from where the last write
        // stopped. On an error the rest is dropped without a report; the next read finds out that
        // the engine has gone.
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
    // The mark keeps the destructor from closing the number again, which could by then belong to
    // another file.
    to_engine_ = -1;
}

EngineProcess::Read EngineProcess::next_line(Clock::time_point deadline, std::string& line) {
    for (;;) {
        // Buffered lines are handed out first, even past the deadline or after the output has
        // ended. If a chunk brings "a\r\nb", this call returns "a" and "b" waits in pending_ for
        // its newline.
        size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return Read::line;
        }
        if (output_closed_) return Read::end;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast drops fractions, so less than a millisecond left counts as a timeout.
        if (left.count() <= 0) return Read::timeout;
        pollfd descriptor{from_engine_, POLLIN, 0};
        int ready = poll(&descriptor, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Read::timeout;
        char chunk[65536];
        ssize_t n = read(from_engine_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Remembered so that later calls return the end at once instead of reading the pipe
            // again. The wait below may outlast the caller's deadline.
            output_closed_ = true;
            // The process ends right after its output does; its status belongs in a report.
            reap(std::chrono::seconds(5));
            continue;
        }
        pending_.append(chunk, static_cast<size_t>(n));
    }
}

std::optional<std::string> EngineProcess::read_line(std::chrono::milliseconds timeout, std::source_location where) {
    std::string line;
    switch (next_line(Clock::now() + timeout, line)) {
    case Read::line:
        return line;
    case Read::timeout:
        trouble("no line came in " + std::to_string(timeout.count()) + " ms", where);
        break;
    case Read::end:
        output_ended(where);
        break;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> EngineProcess::read_until(const std::string& prefix,
                                                                  std::chrono::milliseconds timeout,
                                                                  std::source_location where) {
    Clock::time_point start = Clock::now();
    std::vector<std::string> lines;
    for (std::string line;;) {
        // The deadline is fixed from the start, so a steady flow of other lines does not extend
        // it.
        Read read = next_line(start + timeout, line);
        if (read == Read::line) {
            lines.push_back(line);
            if (line.starts_with(prefix)) return lines;
            continue;
        }
        std::string what = "no line starting with \"" + prefix + "\" in " + std::to_string(timeout.count()) + " ms";
        // Unlike in the other readers, an end with exit status 0 is trouble here too, because the
        // expected line did not come.
        if (read == Read::end) what += ": the output ended after " + std::to_string(milliseconds_since(start)) + " ms";
        what += "; " + std::to_string(lines.size()) + " other lines came";
        if (!lines.empty()) what += ", the last: \"" + lines.back().substr(0, 300) + "\"";
        trouble(what, where);
        return std::nullopt;
    }
}

std::vector<std::string> EngineProcess::read_for(std::chrono::milliseconds duration, std::source_location where) {
    Clock::time_point deadline = Clock::now() + duration;
    std::vector<std::string> lines;
    for (std::string line;;) {
        Read read = next_line(deadline, line);
        if (read == Read::line) {
            lines.push_back(line);
            continue;
        }
        // Running into the deadline is the normal finish here and is not reported; an end of
        // output returns early.
        if (read == Read::end) output_ended(where);
        return lines;
    }
}

// Polls for the child's end without blocking and releases the lock between tries, so that another
// thread can get in. A timeout of 0 makes exactly one try.
std::optional<int> EngineProcess::reap(std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(process_mutex_);
            // waitpid hands out a status only once, so a status already stored must be used before
            // asking again.
            if (wait_status_ || pid_ <= 0) return exit_status();
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                record_end(status);
                return exit_status();
            }
        }
        if (Clock::now() >= deadline) return std::nullopt;
        usleep(2000);
    }
}

void EngineProcess::record_end(int wait_status) {
    // The time at which the end was noticed, which may be a little after the real one. Callers
    // hold process_mutex_.
    ended_ = Clock::now();
    wait_status_ = wait_status;
}

std::optional<int> EngineProcess::exit_status() const {
    if (!wait_status_) return std::nullopt;
    // A child ended by signal 9 gives 128 + 9 = 137.
    return WIFEXITED(*wait_status_) ? WEXITSTATUS(*wait_status_) : 128 + WTERMSIG(*wait_status_);
}

std::optional<int> EngineProcess::wait_exit(std::chrono::milliseconds timeout) {
    if (std::optional<int> status = reap(timeout)) return status;
    std::lock_guard lock(process_mutex_);
    // Another thread may have collected the child after reap() gave up. The lock is then held
    // through the kill and the wait, so the process number cannot be collected elsewhere and
    // reused in between.
    if (wait_status_ || pid_ <= 0) return exit_status();
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    record_end(status);
    killed_here_ = true;
    // Nothing is returned although a status is now stored, which tells the caller about the
    // timeout; a later call returns 137.
    return std::nullopt;
}

bool EngineProcess::ended_abnormally() {
    std::lock_guard lock(process_mutex_);
    // A child still running counts as abnormal: its output ended but it did not.
    return !wait_status_ || killed_here_ || !WIFEXITED(*wait_status_) || WEXITSTATUS(*wait_status_) != 0;
}

std::string EngineProcess::report() {
    // Brings the status up to date first. It must come before the lock, because reap() takes the
    // same mutex and that mutex is not recursive.
    reap(std::chrono::milliseconds(0));
    std::lock_guard lock(process_mutex_);
    std::string text = "engine \"" + command_text_ + "\" in " + folder_ + ": ";
    if (!wait_status_) {
        text += "still running";
    } else if (killed_here_) {
        text += "killed by the test driver (it did not end in time)";
    } else if (WIFEXITED(*wait_status_)) {
        text += "exited with status " + std::to_string(WEXITSTATUS(*wait_status_));
    } else {
        int number = WTERMSIG(*wait_status_);
        text += "killed by signal " + std::to_string(number) + " (" + strsignal(number) + ")";
    }
    text += " after " + std::to_string(milliseconds_since(started_, wait_status_ ? ended_ : Clock::now())) + " ms";
    std::string errors = read_file(ENGINE_STDERR_FILE);
    if (errors.empty()) return text + "; its stderr is empty";
    // The text is shown in full only once per process; later reports give just its current size.
    if (stderr_shown_) return text + "; its stderr (" + std::to_string(errors.size()) + " bytes) is shown above";
    stderr_shown_ = true;
    return text + "; its stderr (" + std::to_string(errors.size()) + " bytes):\n" + shown_stderr(errors);
}

// An end of output is the engine's own business when it exits with status 0.
void EngineProcess::output_ended(const std::source_location& where) {
    // Every later read meets the same end, so only the first abnormal one is reported.
    if (end_reported_ || !ended_abnormally()) return;
    end_reported_ = true;
    trouble("the output ended", where);
}

void EngineProcess::trouble(const std::string& what, const std::source_location& where) {
    // report() takes process_mutex_, so a caller must not hold it.
    trouble_handler(what + "\n" + report(), where);
}

std::string EngineProcess::read_file(const std::string& name) const {
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(fs::path(folder_) / name, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}
