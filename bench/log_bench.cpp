// Log lines per second from eight threads through the writer, beside the fair floor in the same
// run: eight threads into one locked queue and one writer thread doing a formatted write and a
// flush per line into a file it keeps open. The writer also opens and closes its file for every
// entry, as the log must.
#include "LoggerImpl.h"

#include "floors.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <strings.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 2000;
constexpr char kMarker[] = "end of round";
const std::string kPayload(100, 'x');
const std::string kPrefix = "bench_log_" + std::to_string(getpid());
int g_round = 0;  // every round writes a file of its own name

fs::path ExeFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The folder the writer puts "log" files in, whatever its case.
fs::path LogFolder() {
  for (const auto& entry : fs::directory_iterator(ExeFolder()))
    if (entry.is_directory() && strcasecmp(entry.path().filename().c_str(), "log") == 0) return entry.path();
  return ExeFolder() / "log";
}

fs::path LogFileOf(const std::string& name) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[16];
  snprintf(date, sizeof(date), "%04u_%02u_%02u", now.wYear, now.wMonth, now.wDay);
  return LogFolder() / (name + "_" + date + ".log");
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
    made->SetLogManagerPath(kPrefix.c_str());
    made->InitLog("log", kPrefix.c_str(), 700);
    return made;
  }();
  return *logger;
}

void countLines(benchmark::State& state) {
  state.SetItemsProcessed(int64_t(state.iterations()) * kThreads * kLinesPerThread);
}

void BM_EightThreadsThroughTheWriter(benchmark::State& state) {
  LoggerImpl& logger = Logger();
  for (auto _ : state) {
    const std::string name = kPrefix + "_round_" + std::to_string(g_round++);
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
  }
  countLines(state);
}
BENCHMARK(BM_EightThreadsThroughTheWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same lines through one locked queue to one writer thread.
class FloorWriter {
 public:
  explicit FloorWriter(const fs::path& file) : out_(fopen(file.c_str(), "w")), writer_([this] { Run(); }) {}
  ~FloorWriter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    writer_.join();
    if (out_) fclose(out_);
  }
  void Push(std::string line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(line));
    }
    wake_.notify_one();
  }
  void WaitUntilWritten(size_t lines) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return written_ >= lines; });
  }

 private:
  void Run() {
    std::deque<std::string> batch;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        batch.swap(queue_);
      }
      for (const std::string& line : batch) {
        fprintf(out_, "[12:00:00]\"[INFO]\"%s\n", line.c_str());
        fflush(out_);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        written_ += batch.size();
      }
      done_.notify_all();
      batch.clear();
    }
  }

  FILE* out_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::string> queue_;
  size_t written_ = 0;
  bool stop_ = false;
  std::thread writer_;
};

void BM_FloorEightThreadsOneLockedQueue(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path file = LogFolder() / (kPrefix + "_floor_" + std::to_string(g_round++) + ".log");
    FloorWriter writer(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        char line[256];
        for (int i = 0; i < kLinesPerThread; ++i) {
          snprintf(line, sizeof(line), "thread %d line %05d %s", t, i, kPayload.c_str());
          writer.Push(line);
        }
      });
    for (std::thread& thread : threads) thread.join();
    writer.WaitUntilWritten(size_t(kThreads) * kLinesPerThread);
  }
  countLines(state);
}
BENCHMARK(BM_FloorEightThreadsOneLockedQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

// Removes what this run wrote: its files in the log folder and in the system log's folder.
void RemoveOwnFiles() {
  std::error_code ignored;
  for (const fs::path& folder : {LogFolder(), LogFolder() / "System"}) {
    if (!fs::is_directory(folder, ignored)) continue;
    std::vector<fs::path> own;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
      if (entry.path().filename().string().rfind(kPrefix, 0) == 0) own.push_back(entry.path());
    for (const fs::path& file : own) fs::remove(file, ignored);
  }
  fs::remove(LogFolder() / "System", ignored);  // only when empty
  fs::remove(LogFolder(), ignored);
}

}  // namespace

int main(int argc, char** argv) {
  const int result = tqbench::RunWithFloors(
      argc, argv,
      {{"log lines", "BM_EightThreadsThroughTheWriter/real_time", "BM_FloorEightThreadsOneLockedQueue/real_time"}});
  Logger().StopLog();
  RemoveOwnFiles();
  return result;
}
