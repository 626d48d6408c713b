// Log lines per second from eight threads through the writer, beside plain fwrite of the same
// lines from one thread (the floor).
#include "LoggerImpl.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 2000;
constexpr char kMarker[] = "end of round";
const std::string kPayload(100, 'x');

fs::path ExeFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The log file of a name as the writer names it today, found whatever the case of its folder.
fs::path LogFileOf(const std::string& name) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[16];
  snprintf(date, sizeof(date), "%04u_%02u_%02u", now.wYear, now.wMonth, now.wDay);
  for (const auto& entry : fs::directory_iterator(ExeFolder()))
    if (entry.is_directory() && strcasecmp(entry.path().filename().c_str(), "log") == 0)
      return entry.path() / (name + "_" + date + ".log");
  return ExeFolder() / "log" / (name + "_" + date + ".log");
}

bool EndsWithMarker(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 64) return false;
  in.seekg(size - 64);
  std::string tail(64, '\0');
  in.read(tail.data(), 64);
  return tail.find(kMarker) != std::string::npos;
}

LoggerImpl& Logger() {
  static LoggerImpl* logger = [] {
    auto* made = new LoggerImpl;
    made->SetLogManagerPath(("bench_log_" + std::to_string(getpid())).c_str());
    made->InitLog("log", ("bench_log_" + std::to_string(getpid())).c_str(), 700);
    return made;
  }();
  return *logger;
}

void BM_EightThreadsThroughTheWriter(benchmark::State& state) {
  LoggerImpl& logger = Logger();
  int round = 0;
  for (auto _ : state) {
    const std::string name = "bench_round_" + std::to_string(getpid()) + "_" + std::to_string(round++);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kLinesPerThread; ++i)
          logger.LogToFile(name.c_str(), 300, "thread %d line %05d %s", t, i, kPayload.c_str());
      });
    for (std::thread& thread : threads) thread.join();
    logger.LogToFile(name.c_str(), 300, "%s", kMarker);
    const fs::path file = LogFileOf(name);
    while (!EndsWithMarker(file)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.PauseTiming();
    fs::remove(file);
    state.ResumeTiming();
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kThreads * kLinesPerThread,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EightThreadsThroughTheWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainFwriteFromOneThread(benchmark::State& state) {
  const fs::path file = ExeFolder() / ("bench_fwrite_" + std::to_string(getpid()) + ".log");
  char line[256];
  for (auto _ : state) {
    FILE* out = fopen(file.c_str(), "w");
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kLinesPerThread; ++i) {
        const int n = snprintf(line, sizeof(line), "[12:00:00]\"[INFO]\"thread %d line %05d %s\n", t, i,
                               kPayload.c_str());
        fwrite(line, 1, static_cast<size_t>(n), out);
      }
    fclose(out);
  }
  fs::remove(file);
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kThreads * kLinesPerThread,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainFwriteFromOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the runs as usual, then the writer's rate as a share of the floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto rate = run.counters.find("lines_per_second");
      if (rate != run.counters.end()) rates_[run.benchmark_name()] = rate->second.value;
    }
  }
  void PrintRatio() const {
    double writer = 0, floor = 0;
    for (const auto& [name, rate] : rates_) {
      if (name.find("EightThreads") != std::string::npos) writer = rate;
      if (name.find("PlainFwrite") != std::string::npos) floor = rate;
    }
    if (writer > 0 && floor > 0)
      printf("log writer: %.0f lines/s from %d threads; plain fwrite: %.0f lines/s; ratio %.3f\n", writer, kThreads,
             floor, writer / floor);
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  Logger().StopLog();
  benchmark::Shutdown();
  return 0;
}
