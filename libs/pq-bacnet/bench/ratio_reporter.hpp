// The console reporter of the benchmarks that compare two paths: after the usual table it
// prints one figure of one benchmark divided by the same figure of the other.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pq_bacnet::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using Figure = std::function<std::optional<double>(const Run&)>;

  // `label` is printed with the ratio, as "%s: %.2f".
  RatioReporter(std::string numerator, std::string denominator, Figure figure, std::string label)
      : numerator_(std::move(numerator)), denominator_(std::move(denominator)), figure_(std::move(figure)),
        label_(std::move(label)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (auto f = figure_(run)) figures_[run.run_name.function_name] = *f;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto a = figures_.find(numerator_);
    const auto b = figures_.find(denominator_);
    if (a != figures_.end() && b != figures_.end() && b->second > 0)
      std::printf("%s: %.2f\n", label_.c_str(), a->second / b->second);
  }

 private:
  std::string numerator_, denominator_;
  Figure figure_;
  std::string label_;
  std::map<std::string, double> figures_;
};

inline int run_benchmarks(int argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace pq_bacnet::bench
