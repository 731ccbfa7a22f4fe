#ifdef _WIN32

#include "platform/os_layer.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>
#include <process.h>
#include <shlwapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <ctime>

namespace {

HANDLE thread_handle = nullptr;

// Two 256-entry move lists per ply over 127 plies need more than the 2 MB that
// Windows reserves by default; reserve as much as the POSIX build gets.
constexpr unsigned SEARCH_THREAD_STACK = 16u * 1024u * 1024u;

ThreadProcedure thread_procedure = nullptr;

unsigned __stdcall thread_trampoline(void*) { return thread_procedure(nullptr); }

}  // namespace

bool start_thread(ThreadProcedure procedure) {
    thread_procedure = procedure;
    // The size is a reservation, not a commitment: pages are committed as the
    // recursion reaches them.
    uintptr_t handle = _beginthreadex(nullptr, SEARCH_THREAD_STACK, thread_trampoline, nullptr,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) return false;
    thread_handle = reinterpret_cast<HANDLE>(handle);
    SetThreadPriority(thread_handle, THREAD_PRIORITY_NORMAL);
    return true;
}

void join_thread() {
    if (!thread_handle) return;
    WaitForSingleObject(thread_handle, INFINITE);
    CloseHandle(thread_handle);
    thread_handle = nullptr;
}

void sleep_one_ms() { Sleep(1); }

uint32_t clock_ms() { return static_cast<uint32_t>(GetTickCount()); }

uint32_t seed_random_from_time() {
    uint32_t seed = static_cast<uint32_t>(_time64(nullptr));
    srand(seed);
    return seed;
}

std::string program_folder() {
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // 0 is failure; MAX_PATH means the name was cut short.
    if (length == 0 || length >= MAX_PATH) return ".\\";
    PathRemoveFileSpecA(path);
    if (!PathAddBackslashA(path)) return ".\\";
    return path;
}

std::vector<FolderFile> list_folder_files(const std::string& folder, const std::string& pattern) {
    std::vector<FolderFile> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        files.push_back({found.cFileName, size});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

std::FILE* open_regular_file_to_append(const char* name) {
    // Append-only access makes every write land at the end, also when both
    // threads log at once; a pipe or device under this name is refused.
    HANDLE handle = CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_TEXT);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "a");
    if (!file) _close(descriptor);
    return file;
}

// Sleep(1) lasts a whole scheduler tick (about 16 ms) unless the timer runs at
// 1 ms; every poll of the thread hand-off sleeps that long. Windows restores the
// resolution when the process ends.
void platform_startup() { timeBeginPeriod(1); }

#endif
