// libcurl in this process, kept apart from the platform's socket headers.
#pragma once

#include <cstddef>
#include <string>

namespace tqbench {

// Prepares and ends libcurl for the process.
void CurlStart();
void CurlEnd();
// Fetches the URL on a connection of its own and drops the body; true when all `size` bytes came.
bool CurlFetch(const std::string& url, size_t size);

}  // namespace tqbench
