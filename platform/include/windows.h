// The subset of Win32 the system calls, built on Linux by the platform layer.
#pragma once

#include "win/types.h"
#include "win/errors.h"
#include "win/text.h"
#include "win/crt.h"
#include "win/files.h"
#include "win/sync.h"
#include "win/process.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/protect.h"
#include "win/version.h"
#include "win/user.h"
#include "win/message.h"
#include "win/gdi.h"
#include "win/image.h"
#include "win/resource.h"
