// Random draws: the splitmix generator, the clock seed and the level order shuffle.
#include "editor/core/RandomSource.h"

#include <chrono>
#include <utility>

namespace kubbo {

// Supplies the random numbers and the level order shuffle built on them. The generator adds a
// fixed step to its state and mixes the result, so equal seeds repeat the same sequence, and below
// reduces each value to a range without bias.
std::uint64_t SplitMixGenerator::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int SplitMixGenerator::below(int n) {
    if (n <= 1) return 0;
    // For n = 10 the remainder of UINT64_MAX is 5, so the top six values are redrawn and each
    // digit stays equally likely.
    const auto range = static_cast<std::uint64_t>(n);
    // Reject the top partial block so every value is equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t v;
    do v = next();
    while (v >= limit);
    return static_cast<int>(v % range);
}

std::uint64_t clockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void shuffleLevelOrder(std::vector<int>& order, RandomSource& random,
                       const std::function<void()>& afterPass) {
    const int movable = static_cast<int>(order.size()) - 2;
    for (int pass = 0; pass < 20; ++pass) {
        // With one movable place the redraw of b below would never end.
        if (movable >= 2) {
            for (int swap = 0; swap < 2500; ++swap) {
                const int a = 1 + random.draw(movable);
                int b = 1 + random.draw(movable);
                while (b == a) b = 1 + random.draw(movable);
                std::swap(order[a - 1], order[b - 1]);
            }
        }
        // Called even when nothing could move, so the caller gets 20 calls for any list length.
        if (afterPass) afterPass();
    }
}

}  // namespace kubbo
