// The platform's DbgHelp: a dump is a text file that says which signal ended the process, the
// faulting thread's registers, its backtrace and the process's memory map. It is written from
// inside the signal handler, so it formats into stack buffers by itself and reads the map with
// read(2).
#include <dbghelp.h>

#include "pf/crash.h"

#include <cstdint>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes a readable crash report about the calling process to a file handle the caller supplies.
// MiniDumpWriteDump checks its arguments, then runs the exception, backtrace and memory map
// writers in turn over one DumpWriter. The writers build their text in Line objects on the stack,
// while the memory map passes through as raw bytes. DumpWriter remembers a failed write and drops
// whatever follows, so the writers need no error checks and the entry point asks once at the end.
constexpr int kMaxFrames = 64;

// The unwinder loads its helper library on first use; do that now rather than in a crash.
__attribute__((constructor)) void preloadUnwinder() {
  // The result is thrown away; the call matters only for making the unwinder load.
  void* frames[2];
  backtrace(frames, 2);
}

// One line of the dump, built in a fixed buffer without the C library's formatting (which may
// allocate, and the crash may have come inside the allocator).
class Line {
 public:
  // A null string adds nothing, so names that may be missing can be passed straight in.
  Line& text(const char* s) {
    while (s && *s) put(*s++);
    return *this;
  }
  Line& dec(long long value) {
    if (value < 0) {
      put('-');
      // Subtracting from zero in unsigned arithmetic gives the magnitude even for the smallest
      // long long, whose negation would overflow as a signed value.
      return digits(0ull - static_cast<unsigned long long>(value), 10, 0, false);
    }
    return digits(static_cast<unsigned long long>(value), 10, 0, false);
  }
  // Uppercase digits, zero-padded to at least the given width and never cut to it; pointer() below
  // uses lowercase digits without padding.
  Line& hex(unsigned long long value, int width = 0) { return digits(value, 16, width, true); }
  Line& pointer(const void* p) { return text("0x").digits(reinterpret_cast<uintptr_t>(p), 16, 0, false); }
  // The number left-aligned in a field of `width` characters.
  Line& decLeft(long long value, int width) {
    // The field is measured from here, so the sign counts towards the width and a number wider
    // than the field is kept whole: 7 in a field of 2 becomes "7 ", and 123 stays "123".
    const size_t start = length_;
    dec(value);
    while (length_ - start < static_cast<size_t>(width)) put(' ');
    return *this;
  }
  const char* data() const { return buffer_; }
  size_t size() const { return length_; }

 private:
  void put(char c) {
    if (length_ < sizeof buffer_) buffer_[length_++] = c;
  }
  // Digits come out lowest first, so they are collected in reverse and then copied backwards. For
  // 0x2B with width 4, reversed holds "B2", two zeros are put first, and the line gets "002B".
  Line& digits(unsigned long long value, unsigned base, int width, bool upper) {
    // The longest 64-bit value takes 20 decimal or 16 hexadecimal digits, so 24 is enough for both
    // bases in use.
    char reversed[24];
    int n = 0;
    // Testing at the end makes the value 0 produce one digit instead of none.
    do {
      const unsigned digit = static_cast<unsigned>(value % base);
      reversed[n++] = static_cast<char>(digit < 10 ? '0' + digit : (upper ? 'A' : 'a') + digit - 10);
      value /= base;
    } while (value != 0);
    for (int pad = width - n; pad > 0; --pad) put('0');
    while (n > 0) put(reversed[--n]);
    return *this;
  }

  char buffer_[512];
  size_t length_ = 0;
};

// Borrows the handle: it neither opens nor closes it.
class DumpWriter {
 public:
  explicit DumpWriter(HANDLE file) : file_(file) {}
  bool ok() const { return ok_; }

  void write(const char* data, size_t size) {
    // WriteFile may accept less than it was offered, so the loop goes on from where it stopped.
    // Success with zero bytes written counts as a failure, because otherwise the loop would never
    // end.
    while (ok_ && size > 0) {
      DWORD written = 0;
      const DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
      if (!WriteFile(file_, data, chunk, &written, nullptr) || written == 0) {
        ok_ = false;
        return;
      }
      data += written;
      size -= written;
    }
  }
  void write(const Line& line) { write(line.data(), line.size()); }

 private:
  HANDLE file_;
  bool ok_ = true;
};

void writeException(DumpWriter& out, const MINIDUMP_EXCEPTION_INFORMATION* info) {
  // A dump can also be asked for when no fatal signal is being handled; the pointer is then null
  // and the report says so.
  if (const pf::FatalSignal* signal = pf::currentFatalSignal())
    out.write(Line()
                  .text("Signal: ")
                  .dec(signal->signo)
                  .text(" (")
                  .text(pf::signalName(signal->signo))
                  .text(") code ")
                  .dec(signal->code)
                  .text(" address ")
                  .pointer(signal->address)
                  .text("\n"));
  else
    out.write(Line().text("Signal: none\n"));
  // Everything below comes from the caller's exception data, which is optional; without it only
  // the signal line is written.
  if (!info || !info->ExceptionPointers) return;
  out.write(Line().text("Thread: ").dec(info->ThreadId).text("\n"));
  if (const EXCEPTION_RECORD* record = info->ExceptionPointers->ExceptionRecord) {
    out.write(Line()
                  .text("Exception: code 0x")
                  .hex(record->ExceptionCode, 8)
                  .text(" flags 0x")
                  .hex(record->ExceptionFlags)
                  .text(" address ")
                  .pointer(record->ExceptionAddress)
                  .text("\n"));
    // The count comes from the record, so it is capped at the size of the ExceptionInformation
    // array before it is used as a loop limit.
    const DWORD count = record->NumberParameters < EXCEPTION_MAXIMUM_PARAMETERS ? record->NumberParameters
                                                                                 : EXCEPTION_MAXIMUM_PARAMETERS;
    for (DWORD i = 0; i < count; ++i)
      out.write(Line().text("  parameter ").dec(i).text(": 0x").hex(record->ExceptionInformation[i]).text("\n"));
  }
  if (const CONTEXT* c = info->ExceptionPointers->ContextRecord) {
    struct Register {
      const char* name;
      DWORD64 value;
    };
    // The names are padded to three characters so that the columns line up; each row becomes one
    // line of the dump.
    const Register rows[4][4] = {{{"rax", c->Rax}, {"rbx", c->Rbx}, {"rcx", c->Rcx}, {"rdx", c->Rdx}},
                                 {{"rsi", c->Rsi}, {"rdi", c->Rdi}, {"rbp", c->Rbp}, {"rsp", c->Rsp}},
                                 {{"r8 ", c->R8}, {"r9 ", c->R9}, {"r10", c->R10}, {"r11", c->R11}},
                                 {{"r12", c->R12}, {"r13", c->R13}, {"r14", c->R14}, {"r15", c->R15}}};
    out.write(Line().text("Registers:\n"));
    for (const auto& row : rows) {
      Line line;
      for (const Register& r : row) line.text("  ").text(r.name).text(" ").hex(r.value, 16);
      out.write(line.text("\n"));
    }
    out.write(Line()
                  .text("  rip ")
                  .hex(c->Rip, 16)
                  .text("  eflags ")
                  .hex(c->EFlags, 8)
                  .text("  cs ")
                  .hex(c->SegCs, 4)
                  .text("  fs ")
                  .hex(c->SegFs, 4)
                  .text("  gs ")
                  .hex(c->SegGs, 4)
                  .text("\n"));
  }
}

void writeBacktrace(DumpWriter& out) {
  void* frames[kMaxFrames];
  // Frames beyond kMaxFrames are left out. The walk starts here, so the dump code's own frames
  // precede those of the crash.
  const int count = backtrace(frames, kMaxFrames);
  out.write(Line().text("Backtrace:\n"));
  for (int i = 0; i < count; ++i) {
    Line line;
    line.text("  #").decLeft(i, 2).text(" ").pointer(frames[i]);
    Dl_info where{};
    if (dladdr(frames[i], &where) && where.dli_fname) {
      const bool named = where.dli_sname != nullptr;
      // The offset is counted from the nearest symbol when there is one, otherwise from the
      // module's load address. A frame at 0x401136 in a function starting at 0x401120 ends in
      // "+0x16"; without a symbol the module offset can be looked up in the binary later.
      const char* base = static_cast<const char*>(named ? where.dli_saddr : where.dli_fbase);
      line.text(" ").text(where.dli_fname).text(named ? " (" : "+0x");
      if (named) line.text(where.dli_sname).text("+0x");
      line.hex(static_cast<unsigned long long>(static_cast<const char*>(frames[i]) - base));
      if (named) line.text(")");
    }
    out.write(line.text("\n"));
  }
}

void writeMemoryMap(DumpWriter& out) {
  out.write(Line().text("Memory map:\n"));
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing map is noted in the dump but doesn't make it fail.
    out.write(Line().text("  unavailable\n"));
    return;
  }
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof(chunk))) > 0) out.write(chunk, static_cast<size_t>(n));
  close(fd);
}

}  // namespace

extern "C" {

BOOL WINAPI MiniDumpWriteDump(HANDLE hProcess, DWORD ProcessId, HANDLE hFile, MINIDUMP_TYPE DumpType,
                              PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam,
                              PMINIDUMP_USER_STREAM_INFORMATION UserStreamParam,
                              PMINIDUMP_CALLBACK_INFORMATION CallbackParam) {
  // Only the calling process can be dumped, because the backtrace and map are its own. User
  // streams and callbacks are refused rather than ignored; the dump type is accepted and merely
  // printed.
  if (ProcessId != static_cast<DWORD>(getpid()) || UserStreamParam || CallbackParam) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!hFile || hFile == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DumpWriter out(hFile);
  out.write(Line()
                .text("Crash dump of process ")
                .dec(ProcessId)
                .text(", dump type 0x")
                .hex(static_cast<unsigned>(DumpType), 8)
                .text("\n"));
  // If a write fails partway, the sections already written stay in the file.
  writeException(out, ExceptionParam);
  writeBacktrace(out);
  writeMemoryMap(out);
  if (!out.ok()) {
    // A write of zero bytes can fail without setting an error, so one is supplied; an error
    // already set is kept for the caller.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

}
