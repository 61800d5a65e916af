#pragma once
// The WebP, AVIF and JPEG XL libraries are opened the first time a picture of theirs is coded,
// not when a program starts: with what they need in turn (the AV1 coders, highway, brotli) they
// are most of the libraries a process would otherwise map and set up before its first line,
// which a command that only touches JPEG would pay on every run.
//
// Each codec's glue lists the functions it calls and reaches them through a table:
//   #define WEBP_FUNCTIONS(X) X(WebPEncode) X(WebPPictureFree)
//   PELORA_LAZY_TABLE(TWebP, WebP, "WebP", WEBP_FUNCTIONS, PELORA_SONAME_WEBP)
//   ... WebP().WebPEncode(&config, &picture) ...
// A library that cannot be opened raises ECodecError at the first picture of its codec, and the
// table is tried again at the next one.
#include <initializer_list>
#include <string>
#include <vector>

namespace pelora {

class TLazyLibrary {
 public:
  // Opens the libraries by the names the build linked against (their sonames); `codec` starts
  // the message of every error.
  TLazyLibrary(std::string codec, std::initializer_list<const char*> sonames);
  // The function `name` from the first of the libraries that has it.
  void* Symbol(const char* name) const;

 private:
  std::string codec_;
  std::vector<void*> handles_;
};

}  // namespace pelora

// A table field of the function's own type, and its loading from `library` into table `t`.
#define PELORA_LAZY_FIELD(name) decltype(&::name) name = nullptr;
#define PELORA_LAZY_LOAD(name) t.name = reinterpret_cast<decltype(&::name)>(library.Symbol(#name));

// The table type `Table` of the `functions` list and `accessor()`, which fills it from the
// libraries named by the sonames that follow at its first call.
#define PELORA_LAZY_TABLE(Table, accessor, codec, functions, ...) \
  struct Table {                                                  \
    functions(PELORA_LAZY_FIELD)                                  \
  };                                                              \
  const Table& accessor() {                                       \
    static const Table table = [] {                               \
      const ::pelora::TLazyLibrary library(codec, {__VA_ARGS__}); \
      Table t;                                                    \
      functions(PELORA_LAZY_LOAD) return t;                       \
    }();                                                          \
    return table;                                                 \
  }
