#include "uci/output.h"

#include "platform/os_layer.h"
#include "uci/command_loop.h"
#include "uci/control.h"

#include <cstdio>
#include <string>

namespace {

void append_log_entry(std::string_view prefix, std::string_view text) {
    // A log that cannot be opened, or is no regular file, never holds up the protocol.
    std::FILE* log = open_regular_file_to_append(LOG_FILE_NAME);
    if (!log) return;
    std::fwrite(prefix.data(), 1, prefix.size(), log);
    std::fwrite(text.data(), 1, text.size(), log);
    std::fputc('\n', log);
    std::fclose(log);
}

}  // namespace

void send_line(std::string_view text) {
    if (text.empty()) return;
    if (text.back() == '\n') text.remove_suffix(1);
    // One write per line, so lines of the two threads never interleave.
    thread_local std::string line;
    line.assign(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (engine_control.debug_log.load()) log_sent_line(text);
}

void send_info_string(std::string_view text) {
    std::string line = "info string ";
    line.append(text.substr(0, INFO_STRING_TEXT_LIMIT));
    // The text may echo input: a CR in it would let a GUI that ends lines there
    // read the rest as a line of its own, such as a "bestmove"; a NUL cuts lines
    // read as C strings.
    for (size_t i = 12; i < line.size(); ++i) {
        if (line[i] == '\r' || line[i] == '\0') line[i] = '?';
    }
    send_line(line);
}

void send_state_report(std::string_view label) {
    std::string line = "info string ";
    line.append(label);
    line.append(" Engine State = ");
    line.append(engine_state_text(engine_control.engine_state.load()));
    line.append(", STOP = ");
    line.append(engine_control.stop_requested.load() ? "TRUE" : "FALSE");
    send_line(line);
}

void log_received_line() { append_log_entry("Received >> ", input_line); }

void log_sent_line(std::string_view text) { append_log_entry("Sent     >> ", text); }
