// Random draws for the shuffle options: a draw of n gives 0 ... n-1 from one generator that is
// seeded once and then runs on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kubbo {

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Uniform integer in 0 ... n-1; n >= 1.
    virtual int draw(int n) = 0;
};

// A small, fast generator: the shuffles take 50000 draws per save.
class SplitMixGenerator {
  public:
    void seed(std::uint64_t value) { state_ = value; }
    std::uint64_t next();
    int below(int n);

  private:
    std::uint64_t state_ = 0;
};

// The generator the program uses. Seeded once, never again: reseeding from a millisecond clock
// inside a shuffle loop would hand every draw of the loop the same number.
class SeededRandom final : public RandomSource {
  public:
    explicit SeededRandom(std::uint64_t seed) { gen_.seed(seed); }
    int draw(int n) override { return gen_.below(n); }

  private:
    SplitMixGenerator gen_;
};

// A seed taken from the system clock in nanoseconds, for runs that were not given one.
std::uint64_t clockSeed();

// The level order shuffle of both save commands: 20 passes of 2500 swaps over places 1 ... N-2
// (the last two places never move). order holds level numbers, place p at order[p - 1].
// With fewer than two movable places no two different places can be drawn, so nothing moves.
// afterPass is called after each pass (for the progress bar).
void shuffleLevelOrder(std::vector<int>& order, RandomSource& random,
                       const std::function<void()>& afterPass);

}  // namespace kubbo
