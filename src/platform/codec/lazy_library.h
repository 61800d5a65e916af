#pragma once
// The WebP, AVIF and JPEG XL libraries are opened the first time a picture of theirs is coded,
// not when a program starts: with what they need in turn (the AV1 coders, highway, brotli) they
// are most of the libraries a process would otherwise map and set up before its first line,
// which a command that only touches JPEG would pay on every run.
//
// Each codec's glue lists the functions it calls and reaches them through a table:
//   #define WEBP_FUNCTIONS(X) X(WebPEncode) X(WebPPictureFree)
//   struct TWebP { WEBP_FUNCTIONS(PELORA_LAZY_FIELD) };
//   const TWebP& WebP() {
//     static const TWebP table = [] {
//       const TLazyLibrary library("WebP", {PELORA_SONAME_WEBP});
//       TWebP t;
//       WEBP_FUNCTIONS(PELORA_LAZY_LOAD)
//       return t;
//     }();
//     return table;
//   }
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
