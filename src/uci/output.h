// The output channel: every protocol line leaves through here, is flushed at once
// and, while debugging is on, is appended to the log file.
#pragma once

#include <string_view>

inline constexpr const char* LOG_FILE_NAME = "torvane-log.txt";
inline constexpr size_t INFO_STRING_TEXT_LIMIT = 2036;

// Sends text as one line; an empty text sends nothing, one trailing newline is dropped.
void send_line(std::string_view text);
// Sends "info string " and at most the first 2,036 characters of text.
void send_info_string(std::string_view text);
// Sends "info string <label> Engine State = <state>, STOP = <TRUE|FALSE>".
void send_state_report(std::string_view label);

void log_received_line();
void log_sent_line(std::string_view text);
