// The console reporter of the pq-bacnet benchmarks, which also prints the ratio of two
// benchmarks' mean real times at the end: the machines are noisy, so figures are compared as
// ratios measured in one run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pq_bacnet::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Benchmarks by their function names (without "/arguments"); `label` introduces the ratio.
  RatioReporter(std::string numerator, std::string denominator, std::string label)
      : numerator_(std::move(numerator)), denominator_(std::move(denominator)), label_(std::move(label)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const auto name = run.benchmark_name();
      times_[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto a = times_.find(numerator_);
    const auto b = times_.find(denominator_);
    if (a != times_.end() && b != times_.end() && b->second > 0)
      std::printf("%s: %.2f\n", label_.c_str(), a->second / b->second);
  }

 private:
  std::string numerator_, denominator_, label_;
  std::map<std::string, double> times_;
};

// Runs the benchmarks named on the command line with a RatioReporter.
inline int run_with_ratio(int argc, char** argv, RatioReporter reporter) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace pq_bacnet::bench
