// The POSIX socket calls behind Winsock, in plain types.
#pragma once
