#include "platform/codec/lazy_library.h"

#include <dlfcn.h>

#include <utility>

#include "platform/codec/codec.h"

namespace pelora {

TLazyLibrary::TLazyLibrary(std::string codec, std::initializer_list<const char*> sonames)
    : codec_(std::move(codec)) {
  for (const char* soname : sonames) {
    // Opened for good: the process keeps coding with it, and libraries with threads of their
    // own are not safe to close.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = ::dlerror();
      throw ECodecError(codec_ + ": the library cannot be loaded (" +
                        (reason != nullptr ? reason : soname) + ")");
    }
    handles_.push_back(handle);
  }
}

void* TLazyLibrary::Symbol(const char* name) const {
  for (void* handle : handles_) {
    if (void* symbol = ::dlsym(handle, name)) return symbol;
  }
  throw ECodecError(codec_ + ": the library has no function " + name);
}

}  // namespace pelora
