#include "numerics/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace dorek {
namespace {

// The run seed as the fitting program passes it: word 1 from the input,
// words 2 to 4 as they stand.
RandomState seeded(std::uint32_t seed) {
  RandomState s;
  ran_seed(s, seed, s.z2, s.z3, s.z4);
  return s;
}

TEST(Random, FirstDrawsAfterTheDefaultSeed) {
  RandomState s;
  ran_seed(s, 9360214u, 3535945074u, 128850317u, 4123163889u);
  EXPECT_EQ(ran_uniform(s), 0.12024827255567244);
  EXPECT_EQ(ran_uniform(s), 0.9790524421180142);
  EXPECT_EQ(ran_uniform(s), 0.01799691073466242);
  EXPECT_EQ(s.z1, 1676524471u);
  EXPECT_EQ(s.z2, 2962185523u);
  EXPECT_EQ(s.z3, 831078177u);
  EXPECT_EQ(s.z4, 1718660010u);
}

TEST(Random, InitialStateWords) {
  RandomState s;
  EXPECT_EQ(s.z1, 153587801u);
  EXPECT_EQ(s.z2, 3535945074u);
  EXPECT_EQ(s.z3, 128850317u);
  EXPECT_EQ(s.z4, 4123163889u);
  EXPECT_FALSE(s.have_spare_normal);
}

TEST(Random, SeedWordsBelowTheirComponentMinimumAreMoved) {
  struct Case {
    int word;             // 1..4
    std::int64_t seed;    // as the caller holds it (negative: int32 pattern)
    std::uint32_t state;  // resulting state word
  } cases[] = {
      {1, 0, 4294966273u},    {1, 1, 4294966274u}, {1, 2, 2u},
      {1, -1, 4294967295u},  // two's complement
      {1, -5, 4294967291u},   {2, 7, 7u - 1023u},  {2, 8, 8u},
      {3, 15, 15u - 1023u},   {3, 16, 16u},        {4, 100, 4294966373u},
      {4, 127, 127u - 1023u}, {4, 128, 128u},      {4, 0, 4294966273u},
  };
  for (const Case& c : cases) {
    std::uint32_t words[4] = {9360214u, 3535945074u, 128850317u, 4123163889u};
    words[c.word - 1] = static_cast<std::uint32_t>(static_cast<std::int32_t>(c.seed));
    RandomState s;
    ran_seed(s, words[0], words[1], words[2], words[3]);
    const std::uint32_t got[4] = {s.z1, s.z2, s.z3, s.z4};
    for (int k = 0; k < 4; ++k) {
      // Each word is tested on its own: the others keep their values.
      const std::uint32_t want = k == c.word - 1 ? c.state : words[k];
      EXPECT_EQ(got[k], want) << "word " << c.word << " seed " << c.seed << " k " << k;
    }
  }
}

TEST(Random, NegativeSignedSeedIsItsBitPattern) {
  const int seed = -123456;  // an int as read from an input file
  RandomState a;
  ran_seed(a, seed, a.z2, a.z3, a.z4);
  EXPECT_EQ(a.z1, 4294967296u - 123456u);
}

TEST(Random, ZeroCombinedWordGivesOneHalfAndZeroNormals) {
  // All-zero words are a fixed point of every component (seeding never
  // produces them, but they give v = 0 on every draw).
  RandomState s;
  s.z1 = s.z2 = s.z3 = s.z4 = 0;
  EXPECT_EQ(ran_uniform(s), 0.5);
  EXPECT_EQ(ran_uniform(s), 0.5);
  // Both uniforms 0.5: s = 2^-1022 is accepted and both deviates are 0.
  const double first = ran_normal(s);
  EXPECT_TRUE(s.have_spare_normal);
  const double second = ran_normal(s);
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(second, 0.0);
}

TEST(Random, UniformsStayInsideTheOpenInterval) {
  RandomState s = seeded(9360214u);
  for (int i = 0; i < 200000; ++i) {
    const double u = ran_uniform(s);
    ASSERT_GT(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(Random, NormalsArePolarPairsOfTheUniformStream) {
  // Replays the uniforms on a copy of the state and forms the polar pairs
  // by hand: u1 then u2, w = 2u - 1, rejection while s >= 1.
  RandomState gen = seeded(4711u);
  RandomState replay = gen;
  int rejected = 0;
  for (int pair = 0; pair < 2000; ++pair) {
    double w1, w2, s;
    for (;;) {
      w1 = 2 * ran_uniform(replay) - 1;
      w2 = 2 * ran_uniform(replay) - 1;
      s = w1 * w1 + w2 * w2 + 0x1p-1022;
      if (s < 1) break;
      ++rejected;
    }
    const double factor = std::sqrt(-2 * std::log(s) / s);
    ASSERT_EQ(ran_normal(gen), w1 * factor) << "pair " << pair;
    ASSERT_EQ(ran_normal(gen), w2 * factor) << "pair " << pair;
    ASSERT_EQ(gen.z1, replay.z1);
    ASSERT_EQ(gen.z4, replay.z4);
  }
  EXPECT_GT(rejected, 0);  // the rejection path was exercised
}

TEST(Random, NormalMoments) {
  RandomState s = seeded(9360214u);
  const int n = 200000;
  double sum = 0, sum2 = 0;
  for (int i = 0; i < n; ++i) {
    const double z = ran_normal(s);
    sum += z;
    sum2 += z * z;
  }
  const double mean = sum / n, var = sum2 / n - mean * mean;
  // Five standard errors: sd(mean) = 1/sqrt(n), sd(var) = sqrt(2/n).
  EXPECT_NEAR(mean, 0.0, 5 / std::sqrt(n));
  EXPECT_NEAR(var, 1.0, 5 * std::sqrt(2.0 / n));
}

TEST(Random, ReseedKeepsTheWaitingNormal) {
  RandomState s = seeded(17u);
  ran_normal(s);  // leaves the second deviate of the pair waiting
  RandomState copy = s;
  const double waiting = ran_normal(copy);
  ran_seed(s, 99u, s.z2, s.z3, s.z4);
  EXPECT_TRUE(s.have_spare_normal);
  EXPECT_EQ(ran_normal(s), waiting);
}

TEST(Random, SameSeedSameSequence) {
  RandomState a = seeded(123u), b = seeded(123u), c = seeded(124u);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    // Uniform and normal draws interleaved as the fitting code does.
    if (i % 3 == 0) {
      const double x = ran_normal(a);
      ASSERT_EQ(x, ran_normal(b));
      differs |= x != ran_normal(c);
    } else {
      const double x = ran_uniform(a);
      ASSERT_EQ(x, ran_uniform(b));
      differs |= x != ran_uniform(c);
    }
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace dorek
