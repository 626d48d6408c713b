#!/usr/bin/env bash
# Runs the most complete end-to-end path the system has so far, from the build's bin folder.
set -euo pipefail
bin=$1
cd "$bin"
if [ -x ./linkdemo ]; then
  echo "Lobby-game link: a lobby-side program opens its link window and starts a game-side"
  echo "program with /Transmittal:<window>; the two exchange link packets across processes."
  exec ./linkdemo
fi
echo "The platform layer is built (bin/ holds its libraries); no end-to-end path exists yet."
