// Reading what the log system wrote beside the test program.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "child_process.h"

namespace logtest {

using tq::ProgramFolder;

inline std::string DateText(const char* format) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[32];
  snprintf(text, sizeof(text), format, now.wYear, now.wMonth, now.wDay);
  return text;
}

// The log folder beside the program, whatever the case its creator gave it.
inline std::filesystem::path LogFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder())) {
    std::string name = entry.path().filename().string();
    if (entry.is_directory() && name.size() == 3 && (name[0] | 0x20) == 'l' && (name[1] | 0x20) == 'o' &&
        (name[2] | 0x20) == 'g')
      return entry.path();
  }
  return ProgramFolder() / "log";
}

inline std::filesystem::path SystemLogFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(LogFolder())) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (entry.is_directory() && name == "system") return entry.path();
  }
  return LogFolder() / "System";
}

// A name no other test process uses.
inline std::string UniqueName(const std::string& base) { return base + "_" + std::to_string(getpid()); }

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The file's lines without their CR LF or LF ends.
inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Waits (up to a generous bound, never as a measurement) until the condition holds.
inline bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline bool FileContains(const std::filesystem::path& path, const std::string& text) {
  return ReadFile(path).find(text) != std::string::npos;
}

}  // namespace logtest
