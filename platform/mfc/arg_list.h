// Ends a variadic function's argument list however the function is left (its calls may throw).
#pragma once

#include <cstdarg>

namespace pf::mfc {

struct ArgListEnd {
  va_list& list;
  ~ArgListEnd() { va_end(list); }
};

}  // namespace pf::mfc
