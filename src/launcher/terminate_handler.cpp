// The runtime library's default terminate handler prints demangled type names, which drags a
// demangler into the executable. A GUI launcher has nowhere to print them: end at once.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
} // namespace __gnu_cxx
