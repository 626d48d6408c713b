// Benchmarks beside their floors. Every benchmark runs three times on wall time, the runs of
// all benchmarks interleaved so that a busy moment of the machine does not fall on one side
// only, and reports its medians; each figure's rate (items per second, or a named counter) is
// then printed as a share of its floor's rate from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tqbench {

// A figure and its floor: benchmark names as run (with arguments), the counter both report.
struct FloorPair {
  std::string label, figure, floor, counter = "items_per_second";
};

class FloorReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      for (const auto& [name, counter] : run.counters) medians_[run.run_name.str()][name] = counter.value;
    }
  }

  void PrintRatios(const std::vector<FloorPair>& pairs) {
    std::printf("\nmedians of three runs, wall time:\n");
    for (const FloorPair& p : pairs) {
      const double figure = median(p.figure, p.counter), floor = median(p.floor, p.counter);
      if (figure <= 0 || floor <= 0) {
        std::printf("%-34s no figure (%s or %s did not run)\n", p.label.c_str(), p.figure.c_str(), p.floor.c_str());
        continue;
      }
      std::printf("%-34s %14.0f /s   floor %14.0f /s   ratio %.3f\n", p.label.c_str(), figure, floor,
                  figure / floor);
    }
  }

 private:
  double median(const std::string& name, const std::string& counter) const {
    auto run = medians_.find(name);
    if (run == medians_.end()) return 0;
    auto value = run->second.find(counter);
    return value == run->second.end() ? 0 : value->second;
  }
  std::map<std::string, std::map<std::string, double>> medians_;
};

// Runs every registered benchmark three times, interleaved (medians reported), and prints the ratios.
inline int RunWithFloors(int argc, char** argv, const std::vector<FloorPair>& pairs) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=3", aggregates = "--benchmark_report_aggregates_only=true",
              interleaved = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions.data(), aggregates.data(), interleaved.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  FloorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(pairs);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tqbench
