// The lobby side of the link exchange as a program: starts the game-side program "linkgame"
// and tells in plain words what travelled between the two processes.
#include "LinkLobby.h"

#include <cstdio>

int main() {
  tagLobbyRunResult Result = RunLobbySide();
  for (const std::string& strLine : Result.Lines) std::printf("%s\n", strLine.c_str());
  if (!Result.strFailure.empty()) {
    std::printf("The exchange did not finish: %s\n", Result.strFailure.c_str());
    return 1;
  }
  std::printf("The exchange finished.\n");
  return 0;
}
