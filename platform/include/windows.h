// The subset of Win32 the system calls, built on Linux by the platform layer.
//
// As in an ANSI build, every call, record and callback with a text form is declared and
// defined by its A name (CreateWindowExA, WNDCLASSA); the plain name is a macro (a typedef
// for a record) standing for it, set beside the declarations it names.
#pragma once

#include "win/types.h"
#include "win/errors.h"
#include "win/text.h"
#include "win/crt.h"
#include "win/memory.h"
#include "win/files.h"
#include "win/deviceio.h"
#include "win/time.h"
#include "win/sync.h"
#include "win/process.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/protect.h"
#include "win/version.h"
#include "win/user.h"
#include "win/menu.h"
#include "win/message.h"
#include "win/gdi.h"
#include "win/edges.h"
#include "win/imagelist.h"
#include "win/font.h"
#include "win/image.h"
#include "win/resource.h"
#include "win/storage.h"
#include "win/picture.h"
#include "win/exception.h"
#include "win/controls.h"
#include "win/commctrl.h"
#include "win/commdlg.h"
#include "win/com.h"
#include "win/shell.h"
#include "win/sound.h"
