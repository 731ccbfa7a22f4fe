/*
 * Implements the operating system layer with POSIX calls and the Linux /proc file system. Thread
 * state is kept in file-level variables, so it serves one search thread at a time, and
 * start_thread must be paired with join_thread before the next start. The remaining functions keep
 * no state of their own.
 */
#ifndef _WIN32

#include "platform/os_layer.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

pthread_t search_thread;
bool search_thread_started = false;

// Two 256-entry move lists per ply over 127 plies need more than 1 MB.
constexpr size_t SEARCH_THREAD_STACK = 16u * 1024u * 1024u;

ThreadProcedure thread_procedure = nullptr;

// Adapts the procedure's unsigned return type to the pointer type pthreads expects; the result is
// dropped.
void* thread_trampoline(void*) {
    thread_procedure(nullptr);
    return nullptr;
}

}  // namespace

bool start_thread(ThreadProcedure procedure) {
    // Stored before the thread is created, because the trampoline reads it as soon as it runs.
    thread_procedure = procedure;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, SEARCH_THREAD_STACK);
    bool ok = pthread_create(&search_thread, &attributes, thread_trampoline, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    search_thread_started = ok;
    return ok;
}

void join_thread() {
    // Makes the call harmless when no thread was started or it has already been joined.
    if (!search_thread_started) return;
    pthread_join(search_thread, nullptr);
    search_thread_started = false;
}

void sleep_one_ms() { usleep(1000); }

uint32_t clock_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Computed in 64 bits and then cut to 32, so it wraps about every 49.7 days. Unsigned
    // differences survive that: from 4294967290 to 10 is 16 ms.
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint32_t seed_random_from_time() {
    uint32_t seed = static_cast<uint32_t>(time(nullptr));
    srand(seed);
    return seed;
}

std::string program_folder() {
    char path[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0) return "./";
    // readlink does not add a terminating zero, so the string is built from the returned length.
    std::string folder(path, static_cast<size_t>(length));
    size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
}

std::vector<FolderFile> list_folder_files(const std::string& folder, const std::string& pattern) {
    std::vector<FolderFile> files;
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (!directory) return files;
    while (dirent* entry = readdir(directory)) {
        if (fnmatch(pattern.c_str(), entry->d_name, 0) != 0) continue;
        // The folder is joined as it is, so it must end in a separator or be empty for the current
        // directory. Results follow readdir order, unsorted.
        std::string path = folder + entry->d_name;
        struct stat status {};
        // stat follows symbolic links, so a link to a regular file is listed with its target's
        // size.
        if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        files.push_back({entry->d_name, static_cast<uint64_t>(status.st_size)});
    }
    closedir(directory);
    return files;
}

std::FILE* open_regular_file_to_append(const char* name) {
    // Opening a FIFO without a reader would wait for one, and writing to one that
    // nobody reads would wait too; a device may act on the open itself. So look
    // before opening, never wait in the open, and check what was opened.
    struct stat status {};
    // A failed stat is let through, since a missing file is to be created by the open.
    if (stat(name, &status) == 0 && !S_ISREG(status.st_mode)) return nullptr;
    int descriptor = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    // The name may have come to mean something else since the first look, so the opened descriptor
    // itself is checked.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "a");
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    if (!file) close(descriptor);
    return file;
}

void platform_startup() {}

#endif
