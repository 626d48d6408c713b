// How the platform simulator answers one request: the steps of the data file's `on` lines, and
// the bank requests from each user's figures, which saves and takes change.
#pragma once

#include "SimulatorData.h"
#include "wirecore_framing.h"

#include <cstdint>
#include <vector>

namespace tqsim {

// Appends the answer's frames to `output`; true when the connection is to be closed once they
// are sent. Refusals and requests without an answer are logged with main/sub and sizes only.
bool answerRequest(Data& data, const wirecore::Frame& request, std::vector<uint8_t>& output);

}  // namespace tqsim
