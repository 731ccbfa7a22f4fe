// Thin layer over the operating system: the search thread, the 1 ms sleep of every
// polling loop, the millisecond clock, the random seed, the program's own folder
// and the log file's opening.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using ThreadProcedure = unsigned (*)(void*);

// Starts the one search thread with a stack large enough for the full search
// recursion. Returns false when the thread cannot be started.
bool start_thread(ThreadProcedure procedure);
// Waits for the thread started by start_thread to end.
void join_thread();

void sleep_one_ms();

// Milliseconds of a monotonic clock; differences are taken in unsigned 32-bit arithmetic.
uint32_t clock_ms();

// Seeds the C library's generator (srand) with the calendar time; returns the seed.
uint32_t seed_random_from_time();

// The folder that holds the program's executable, ending in a path separator.
std::string program_folder();

struct FolderFile {
    std::string name;  // file name only, no folder
    uint64_t size;
};
// The regular files of `folder` whose names match `pattern` ("*" and "?" wildcards,
// case-sensitive on Linux as the file system is); folders are skipped.
std::vector<FolderFile> list_folder_files(const std::string& folder, const std::string& pattern);

// Opens `name` for appending text, creating it when it does not exist, without
// waiting on it: anything but a regular file (a FIFO, a device, a folder) gives
// null, as does a file that cannot be opened. Close the result with fclose.
std::FILE* open_regular_file_to_append(const char* name);

// One-time start-up of platform services (timer resolution on Windows).
void platform_startup();
