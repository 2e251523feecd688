// The console reporter of pq_bacnet_bench: after the usual table it prints, for each pair of
// benchmarks that compare two paths and both ran, one figure of the one divided by the same
// figure of the other. Each benchmark file adds its pairs with a RatioRegistration.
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

using Figure = std::function<std::optional<double>(const benchmark::BenchmarkReporter::Run&)>;

struct Ratio {
  std::string numerator, denominator;
  Figure figure;
  std::string label;  // printed with the ratio, as "%s: %.2f"
};

// Every registered pair, in the order of registration.
inline std::vector<Ratio>& registered_ratios() {
  static std::vector<Ratio> ratios;
  return ratios;
}

struct RatioRegistration {
  explicit RatioRegistration(Ratio ratio) { registered_ratios().push_back(std::move(ratio)); }
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      for (std::size_t i = 0; i < ratios_.size(); ++i) {
        const auto& name = run.run_name.function_name;
        if (name != ratios_[i].numerator && name != ratios_[i].denominator) continue;
        if (auto f = ratios_[i].figure(run)) figures_[{i, name}] = *f;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (std::size_t i = 0; i < ratios_.size(); ++i) {
      const auto a = figures_.find({i, ratios_[i].numerator});
      const auto b = figures_.find({i, ratios_[i].denominator});
      if (a != figures_.end() && b != figures_.end() && b->second > 0)
        std::printf("%s: %.2f\n", ratios_[i].label.c_str(), a->second / b->second);
    }
  }

 private:
  std::vector<Ratio> ratios_;
  std::map<std::pair<std::size_t, std::string>, double> figures_;
};

}  // namespace pq_bacnet::bench
