// Properties that every build must share, whatever its word size.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace {

TEST(BuildTarget, FloatingPointEvaluatesInItsOwnPrecision) {
    // x87 arithmetic (FLT_EVAL_METHOD 2) would let the time budget's exp() and
    // its products differ from the other builds; the 32-bit x86 build uses SSE2.
    EXPECT_EQ(FLT_EVAL_METHOD, 0);
    volatile double exponent = -0.7;  // computed at run time, by each build's own library
    double value = std::exp(exponent) * 1000.0;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    EXPECT_EQ(bits, 0x407f095d67822542u) << value;
}

TEST(BuildTarget, TimeAndFileOffsetsAre64Bit) {
    EXPECT_EQ(sizeof(std::time_t), 8u);
#ifndef _WIN32
    // 32-bit readdir under qemu-user fails on 64-bit directory offsets without this.
    EXPECT_EQ(sizeof(off_t), 8u);
#endif
}

}  // namespace
