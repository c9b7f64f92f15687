// Random draws for the shuffle options: a draw of n gives 0 ... n-1; the program reseeds from the
// clock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kubbo {

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Called immediately before every draw of a shuffle loop (not inside the redraw-until-different
    // loops).
    virtual void reseed() = 0;
    // Uniform integer in 0 ... n-1; n >= 1.
    virtual int draw(int n) = 0;
};

// A small generator with cheap seeding, since the shuffles reseed before every one of 50000 draws.
class SplitMixGenerator {
  public:
    void seed(std::uint64_t value) { state_ = value; }
    std::uint64_t next();
    int below(int n);

  private:
    std::uint64_t state_ = 0;
};

// What the program uses: reseeds from the time of day in milliseconds.
class TimeOfDayRandom final : public RandomSource {
  public:
    void reseed() override;
    int draw(int n) override;

  private:
    SplitMixGenerator gen_;
};

// Deterministic source for tests and scripts: reseeding does nothing, the sequence just goes on.
class SeededRandom final : public RandomSource {
  public:
    explicit SeededRandom(std::uint64_t seed) { gen_.seed(seed); }
    void reseed() override {}
    int draw(int n) override { return gen_.below(n); }

  private:
    SplitMixGenerator gen_;
};

// The level order shuffle of both save commands: 20 passes of 2500 swaps over places 1 ... N-2
// (the last two places never move). order holds level numbers, place p at order[p - 1].
// With fewer than two movable places no two different places can be drawn, so nothing moves.
// afterPass is called after each pass (for the progress bar).
void shuffleLevelOrder(std::vector<int>& order, RandomSource& random,
                       const std::function<void()>& afterPass);

}  // namespace kubbo
