#pragma once

// What a door's floating-point test needs, on the C++ library alone so that the small hosts
// without the framework can use it too: a signal whose tail decays through the float
// subnormal range, a count of the subnormal samples a door hands back, and the thread in the
// state a host leaves it in that sets no floating-point mode of its own.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace testutil
{

/** 0.2 s of noise at half scale, then silence until `numSamples`: an effect's filters and
    delay lines ring down towards zero after the burst, through the subnormal range unless
    the thread flushes them.
*/
inline std::vector<float> burstThenSilence (int numSamples, double sampleRate, std::uint32_t seed = 33)
{
    std::vector<float> signal (static_cast<std::size_t> (numSamples), 0.0f);
    const auto burst = std::min (numSamples, static_cast<int> (0.2 * sampleRate));
    auto state = seed != 0 ? seed : 1u;

    for (int i = 0; i < burst; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        signal[static_cast<std::size_t> (i)] = static_cast<float> (state) / 4294967296.0f - 0.5f;
    }

    return signal;
}

/** Read from the bits, so that the answer holds whatever mode the thread is in. */
inline bool isSubnormal (float sample)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &sample, sizeof bits);
    return (bits & 0x7f800000u) == 0 && (bits & 0x007fffffu) != 0;
}

inline int countSubnormal (const float* samples, int numSamples)
{
    int count = 0;

    for (int i = 0; i < numSamples; ++i)
        count += isSubnormal (samples[i]) ? 1 : 0;

    return count;
}

//==============================================================================
#if defined(__x86_64__) || defined(__i386__)
/** The calling thread's floating-point mode (MXCSR's control bits: flush-to-zero,
    denormals-are-zero, rounding, exception masks), to compare before and after a door's
    call. The six sticky flags below them only record what arithmetic happened (an underflow,
    a subnormal operand), so they are left out.
*/
inline std::uint64_t threadFloatMode()
{
    return _mm_getcsr() & ~std::uint64_t { 0x3f };
}

inline void setThreadFloatMode (std::uint64_t mode)
{
    _mm_setcsr (static_cast<unsigned int> (mode) | (_mm_getcsr() & 0x3fu));
}

/** Flush-to-zero (bit 15) and denormals-are-zero (bit 6). */
inline constexpr std::uint64_t flushBits = 0x8040;
#elif defined(__aarch64__)
inline std::uint64_t threadFloatMode()
{
    std::uint64_t mode = 0;
    asm volatile("mrs %0, fpcr"
                 : "=r"(mode));
    return mode;
}

inline void setThreadFloatMode (std::uint64_t mode)
{
    asm volatile("msr fpcr, %0"
                 :
                 : "r"(mode));
}

/** FZ: flush-to-zero for inputs and results alike (FPCR holds no flags; FPSR does). */
inline constexpr std::uint64_t flushBits = 1u << 24;
#else
#error "the floating-point mode tests know x86 and AArch64"
#endif

/** For its scope, the thread as a host leaves it that sets no floating-point mode: subnormal
    numbers computed and kept. The test process's own mode comes back after.
*/
class ThreadWithoutFlush
{
public:
    ThreadWithoutFlush() { setThreadFloatMode (saved & ~flushBits); }
    ~ThreadWithoutFlush() { setThreadFloatMode (saved); }

    ThreadWithoutFlush (const ThreadWithoutFlush&) = delete;
    ThreadWithoutFlush& operator= (const ThreadWithoutFlush&) = delete;

private:
    const std::uint64_t saved = threadFloatMode();
};

} // namespace testutil
