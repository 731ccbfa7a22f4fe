// The operating-system layer, run on every build (natively, under wine, under qemu-arm).
#include "platform/os_layer.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::atomic<int> thread_result{0};

// 64 KB per frame: the depth below needs about 10 MB of stack, more than the
// default of a Windows thread (2 MB) or of a glibc thread (8 MB).
int stack_eater(int depth) {
    volatile char frame[64 * 1024];
    for (size_t i = 0; i < sizeof frame; i += 4096) frame[i] = static_cast<char>(depth);
    int below = depth > 0 ? stack_eater(depth - 1) : 0;
    return below + frame[depth % 16 * 4096];
}

unsigned deep_thread(void*) {
    thread_result.store(stack_eater(160) + 1);
    return 0;
}

TEST(OsLayer, SearchThreadHasRoomForDeepRecursion) {
    thread_result.store(0);
    ASSERT_TRUE(start_thread(deep_thread));
    join_thread();
    // The sum of the depths 0..160 taken as chars, plus one.
    int expected = 1;
    for (int depth = 0; depth <= 160; ++depth) expected += static_cast<char>(depth);
    EXPECT_EQ(thread_result.load(), expected);
    join_thread();  // a second join without a thread is harmless
}

TEST(OsLayer, ClockAdvancesAcrossSleeps) {
    uint32_t start = clock_ms();
    for (int i = 0; i < 40; ++i) sleep_one_ms();
    uint32_t elapsed = clock_ms() - start;
    // Each sleep lasts at least 1 ms; the Windows tick count moves in steps of up to 16 ms.
    EXPECT_GE(elapsed, 40u - 17u);
}

TEST(OsLayer, RandomSeedIsTheTimeAndSeedsRand) {
    uint32_t seed = seed_random_from_time();
    int first = std::rand();
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_LE(now - seed, 2u);
    std::srand(seed);
    EXPECT_EQ(std::rand(), first);
}

TEST(OsLayer, ProgramFolderHoldsTheRunningProgram) {
    std::string folder = program_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\') << folder;
    std::vector<FolderFile> found = list_folder_files(folder, "unit_tests*");
    auto binary = std::find_if(found.begin(), found.end(), [](const FolderFile& file) {
        return file.name == "unit_tests" || file.name == "unit_tests.exe";
    });
    ASSERT_NE(binary, found.end()) << "no unit_tests binary in " << folder;
    EXPECT_GT(binary->size, 0u);
}

class FolderListing : public testing::Test {
protected:
    void SetUp() override {
        // Unique per test and run: ctest runs the tests of this fixture side by
        // side, each in a process of its own whose unseeded rand() gives the same.
        const char* test = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string name = std::string("torvane-os-layer-") + test + "-" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        folder_ = fs::temp_directory_path() / name;
        fs::create_directories(folder_ / "folder.bin");
        write("empty.bin", 0);
        write("large.bin", 5'000'000);
        write("x.bin", 16);
        write("notes.txt", 3);
        write("book.bin.old", 3);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    void write(const std::string& name, size_t size) {
        std::ofstream out(folder_ / name, std::ios::binary);
        out << std::string(size, 'b');
    }
    std::vector<std::pair<std::string, uint64_t>> listed(const std::string& pattern) {
        std::vector<std::pair<std::string, uint64_t>> result;
        for (const FolderFile& file : list_folder_files(folder_.string() + "/", pattern))
            result.emplace_back(file.name, file.size);
        std::sort(result.begin(), result.end());
        return result;
    }
    fs::path folder_;
};

TEST_F(FolderListing, PatternPicksRegularFilesWithTheirSizes) {
    using Listing = std::vector<std::pair<std::string, uint64_t>>;
    EXPECT_EQ(listed("*.bin"), (Listing{{"empty.bin", 0}, {"large.bin", 5'000'000}, {"x.bin", 16}}));
    EXPECT_EQ(listed("?.bin"), (Listing{{"x.bin", 16}}));
    EXPECT_EQ(listed("*.txt"), (Listing{{"notes.txt", 3}}));
    EXPECT_TRUE(listed("*.pgn").empty());
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::erase(text, '\r');  // Windows writes text mode
    return text;
}

bool append_line(const fs::path& path, const char* line) {
    std::FILE* file = open_regular_file_to_append(path.string().c_str());
    if (!file) return false;
    std::fputs(line, file);
    std::fclose(file);
    return true;
}

TEST_F(FolderListing, AppendOpensRegularFilesOnly) {
    EXPECT_TRUE(append_line(folder_ / "new.txt", "a\n"));
    EXPECT_TRUE(append_line(folder_ / "new.txt", "b\n"));
    EXPECT_EQ(file_text(folder_ / "new.txt"), "a\nb\n");
    EXPECT_TRUE(append_line(folder_ / "notes.txt", "c\n"));
    EXPECT_EQ(file_text(folder_ / "notes.txt"), "bbbc\n");
    EXPECT_FALSE(append_line(folder_ / "folder.bin", "d\n"));
    EXPECT_FALSE(append_line(folder_ / "no-such-folder" / "x.txt", "e\n"));
#ifndef _WIN32
    EXPECT_FALSE(append_line("/dev/null", "f\n"));
    // A reader is opened first, so that even an opening that waits for one comes back.
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(append_line(fifo, "g\n"));
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 0) << "the FIFO was written to";
    close(reader);
#endif
}

TEST(OsLayer, MissingFolderListsNothing) {
    EXPECT_TRUE(list_folder_files("/no/such/folder/anywhere/", "*.bin").empty());
}

}  // namespace
