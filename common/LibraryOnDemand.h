#pragma once

#include <dlfcn.h>

namespace common {

// A shared library opened at the first use of the calls a program defines in its stead. Its functions
// are looked up in the library itself: by name alone they would find the program's own definitions
// again. Without the library every function looked up is null.
class LibraryOnDemand final {
public:
    explicit LibraryOnDemand(const char* soname) : m_library(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

    template <typename Function> void resolve(const char* name, Function& function) const {
        function = m_library ? reinterpret_cast<Function>(::dlsym(m_library, name)) : nullptr;
    }

private:
    void* m_library;
};

} // namespace common
