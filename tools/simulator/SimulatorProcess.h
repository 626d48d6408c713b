// Starts the platform simulator on a free loopback port for a test or a benchmark, and stops it
// again. The simulator also ends by itself when the process that started it goes away.
#pragma once

#include <string>

namespace tqsim {

class SimulatorProcess {
 public:
  SimulatorProcess() = default;
  ~SimulatorProcess() { stop(); }
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  // Writes the data file into `folder`, starts the program and waits for its port; an empty
  // result on success, else what failed.
  std::string start(const std::string& program, const std::string& folder, const std::string& dataText);
  void stop();
  unsigned short port() const { return port_; }
  // The video relay's port.
  unsigned short videoPort() const { return videoPort_; }

 private:
  int pid_ = -1;
  int stdin_ = -1;
  unsigned short port_ = 0;
  unsigned short videoPort_ = 0;
};

}  // namespace tqsim
