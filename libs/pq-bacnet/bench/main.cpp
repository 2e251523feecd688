// One program for the benchmarks of pq-bacnet; --benchmark_filter selects.
#include <benchmark/benchmark.h>

#include "ratio_reporter.hpp"

int main(int argc, char** argv) {
  pq_bacnet::bench::RatioReporter reporter(pq_bacnet::bench::registered_ratios());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
