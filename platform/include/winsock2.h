#pragma once
#include "windows.h"
#include "win/winsock.h"
