// A report plug-in broken as its environment asks (CTPS_FAULT), for the
// host's checks of what it loads:
//   null-class       ClassDll gives nullptr
//   foreign-class    ClassDll gives the host's own class, not one of this library
//   unmarked-class   ClassDll gives data of this library that is no class
//   wild-class       ClassDll gives an address of no library at all
//   SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT
//                    Imprimir crashes so
// Without it, a plug-in whose run prints nothing.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/report/base_dll.h"

namespace {

std::string Fault() {
  const char* fault = std::getenv("CTPS_FAULT");
  return fault != nullptr ? fault : "";
}

std::string Versao() { return "[versao: 0.0.0]"; }

TnrwBaseDll* Create(TnrwReport* report) { return new TnrwBaseDll(report); }

const TnrwBaseDllClass kFaultyClass{.className = "TFaultyPlugin",
                                    .Versao = &Versao,
                                    .Create = &Create,
                                    .methods = {},
                                    .parent = &TnrwBaseDll::ClassInfo()};

// Bytes of this library, as long as a class and aligned as one, that are
// none. Zeros: a host that took them for a class would fail at once, not
// print a name of some billion characters.
struct NotAClass {
  alignas(TnrwBaseDllClass) unsigned char bytes[sizeof(TnrwBaseDllClass)];
};
const NotAClass kGarbage{};

// A null pointer the compiler cannot see is one: a write through it is a
// real access fault, not a trap the compiler put in its place.
int* volatile nowhere = nullptr;

// Crashes as `fault` says. The sanitizers' checks stay out of it: a
// null-pointer check would abort the program before the fault.
__attribute__((no_sanitize("undefined"))) void Crash(const std::string& fault) {
  if (fault == "SIGSEGV") *nowhere = 1;
  if (fault == "SIGABRT") std::abort();
  if (fault == "SIGILL") __builtin_trap();
  if (fault == "SIGBUS") std::raise(SIGBUS);
  if (fault == "SIGFPE") std::raise(SIGFPE);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void Imprimir(TObject*) { Crash(Fault()); }

extern "C" __attribute__((visibility("default"))) const TnrwBaseDllClass* ClassDll() {
  const std::string fault = Fault();
  if (fault == "null-class") return nullptr;
  if (fault == "foreign-class") return &TnrwBaseDll::ClassInfo();
  if (fault == "unmarked-class") return reinterpret_cast<const TnrwBaseDllClass*>(kGarbage.bytes);
  // Below the lowest address Linux maps.
  if (fault == "wild-class") return reinterpret_cast<const TnrwBaseDllClass*>(std::uintptr_t{0x1000});
  return &kFaultyClass;
}
