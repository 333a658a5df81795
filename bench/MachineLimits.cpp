// What this processor can do at most, for reading the chain's figures against:
// its clock, from a chain of dependent integer additions (one per cycle), and
// how many independent scalar float multiplications and additions it issues per
// cycle, the kind of instruction the stages' sample steps are made of. With the
// chain's instructions per frame (callgrind), these bound how fast any loop of
// the same operations can go.
//
//   machine_limits

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Ten dependent additions per round: ten cycles.
double clockHertz(long rounds) {
  long x = 0;
  const auto start = Clock::now();
  for (long i = 0; i < rounds; ++i) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile(
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
        : "+r"(x));
#endif
  }
  return 10.0 * static_cast<double>(rounds) / seconds(start);
}

// Seven multiplications and seven additions per round, each on a register of
// its own whose value stays put (times 1, plus 0): fourteen chains, each one
// operation long per round, more than the processor can start at once, so the
// figure is its issue rate and not the operations' latency.
double floatOperationsPerSecond(long rounds) {
#if defined(__x86_64__)
  float m0 = 1, m1 = 1, m2 = 1, m3 = 1, m4 = 1, m5 = 1, m6 = 1;
  float s0 = 1, s1 = 1, s2 = 1, s3 = 1, s4 = 1, s5 = 1, s6 = 1;
  const float one = 1.0f, zero = 0.0f;
  const auto start = Clock::now();
  for (long i = 0; i < rounds; ++i) {
    asm volatile(
        "mulss %14, %0\n\tmulss %14, %1\n\tmulss %14, %2\n\tmulss %14, %3\n\tmulss %14, %4\n\t"
        "mulss %14, %5\n\tmulss %14, %6\n\t"
        "addss %15, %7\n\taddss %15, %8\n\taddss %15, %9\n\taddss %15, %10\n\taddss %15, %11\n\t"
        "addss %15, %12\n\taddss %15, %13"
        : "+x"(m0), "+x"(m1), "+x"(m2), "+x"(m3), "+x"(m4), "+x"(m5), "+x"(m6), "+x"(s0), "+x"(s1), "+x"(s2),
          "+x"(s3), "+x"(s4), "+x"(s5), "+x"(s6)
        : "x"(one), "x"(zero));
  }
  const double elapsed = seconds(start);
  volatile float sink = m0 + m1 + m2 + m3 + m4 + m5 + m6 + s0 + s1 + s2 + s3 + s4 + s5 + s6;
  (void)sink;
  return 14.0 * static_cast<double>(rounds) / elapsed;
#else
  (void)rounds;
  return 0.0;
#endif
}

}  // namespace

int main() {
  double hertz = 0.0;
  double operations = 0.0;
  for (int repeat = 0; repeat < 5; ++repeat) {
    hertz = std::max(hertz, clockHertz(100000000));
    operations = std::max(operations, floatOperationsPerSecond(50000000));
  }
  std::printf("clock: %.2f GHz (dependent integer additions)\n", hertz * 1e-9);
  if (operations > 0.0)
    std::printf("independent scalar float multiplications and additions: %.2f per cycle\n", operations / hertz);
  return 0;
}
