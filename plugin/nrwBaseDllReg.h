// Module nrwBaseDllReg: the plug-in's two exports and the registered class.
#pragma once

#include "host/report/base_dll.h"
#include "host/sysutils/sysutils.h"

#if defined(_WIN32)
#define NRW_EXPORT extern "C" __declspec(dllexport)
#else
#define NRW_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The registered report class; set once by the library's start-up code.
extern const TnrwBaseDllClass* FClassDll;

// Runs one report: checks that `report` is a TnrwReport, makes an instance of
// the registered class bound to it, runs ImprimirInterno and frees the
// instance whatever happens. Errors pass to the caller unchanged.
NRW_EXPORT void Imprimir(TObject* report);
// The registered class (its Versao and virtual constructor).
NRW_EXPORT const TnrwBaseDllClass* ClassDll();
