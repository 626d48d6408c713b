// Tells, from a process of its own, whether the named mutex given as the argument is free:
// exit code 0 when it could be taken at once, 1 when another process holds it, 2 on an error.
#include <windows.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, argv[1]);
  if (!mutex) return 2;
  DWORD waited = WaitForSingleObject(mutex, 0);
  int result = 2;
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    ReleaseMutex(mutex);
    result = 0;
  } else if (waited == WAIT_TIMEOUT) {
    result = 1;
  }
  CloseHandle(mutex);
  return result;
}
