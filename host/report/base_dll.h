// TnrwBaseDll: the base class of every report plug-in, and the class
// reference through which the host reaches a plug-in's class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/dataset/dataset.h"
#include "host/report/report.h"

class TnrwBaseDll;
class TnDMReport;

// What a published method of a plug-in class takes, for the class metadata.
struct TMethodParamInfo {
  std::string name;
  std::string type;
};
struct TMethodInfo {
  std::string name;
  std::vector<TMethodParamInfo> params;
  std::string result;  // "" for a procedure
};

// The mark of a class reference, its first field: a host reads it, and
// nothing else, to tell a reference from other memory before it trusts the
// rest. It names the layout below; a change to the layout changes the mark,
// so a plug-in built against another one is refused, not misread.
inline constexpr std::uint64_t kTnrwBaseDllClassMark = 0x3130534C4357524EULL;  // "NRWCLS01", little-endian

// A class reference ("class of TnrwBaseDll"): the class's name, its
// class-level Versao, its virtual constructor and its published methods.
// A reference is a static object of the library that defines the class,
// valid while that library is loaded. Every reference carries the mark,
// which its definition leaves as it is.
struct TnrwBaseDllClass {
  std::uint64_t mark = kTnrwBaseDllClassMark;
  std::string className;
  std::string (*Versao)() = nullptr;
  // The virtual constructor: a new instance of the class bound to `report`.
  // The pointer is the caller's to free (Imprimir holds it in a
  // std::unique_ptr<TnrwBaseDll>), before the report goes and before the
  // library that made it is unloaded. It stays a plain pointer because a
  // plug-in fills this slot with a function of its own that returns `new`
  // of its class. Raises what the class's constructor raises.
  TnrwBaseDll* (*Create)(TnrwReport* report) = nullptr;
  std::vector<TMethodInfo> methods;
  // The reference of the class this one derives from; nullptr for
  // TnrwBaseDll itself.
  const TnrwBaseDllClass* parent = nullptr;
};

// The base of every report class. The host calls an instance's virtuals in
// the course of a run; ctps-report has no windows and no banding of its own,
// so of them it calls only ImprimirInterno (through Imprimir), and the base's
// other virtuals do nothing. Pointers a virtual is handed (the sender, the
// control) belong to the host and are valid only during the call; a
// parameter item belongs to the report's parameters.
class TnrwBaseDll : public TObject {
 public:
  // Binds the instance to the report and to its main dataset (query 0; none
  // when the report has no query). The instance does not own the report,
  // which must outlive it; a nullptr report binds nothing.
  explicit TnrwBaseDll(TnrwReport* report);
  ~TnrwBaseDll() override;
  TnrwBaseDll(const TnrwBaseDll&) = delete;
  TnrwBaseDll& operator=(const TnrwBaseDll&) = delete;

  // Instances alive in this process: tests prove a run frees its instance.
  static int LiveCount();
  // The base class's own reference, valid for the life of the process.
  static const TnrwBaseDllClass& ClassInfo();
  // The class-level version text; the base has none ("").
  static std::string Versao();

  // The report the instance was bound to; not owned.
  TnrwReport* Report() const { return report_; }
  // The report's main dataset, owned by the report (nullptr without a
  // query); its current row is the contract being printed.
  TDataSet* MainDataSet() const { return mainDataSet_; }

  // Virtual operations, in the order of their slots.
  //
  // Lists the bands printed as zebra rows (alternate rows shaded), before
  // the host prints.
  virtual void CriarListaSectionsParaZebrar();
  // Lists the bands whose colour changes from one row to the next.
  virtual void CriarListaSectionsTrocaCor();
  // The plug-in's own report form, for a host that shows one; the base has
  // none and gives nullptr. What it returns stays the instance's: valid
  // while the instance lives, never freed by the caller.
  virtual TnDMReport* RepInterno();
  // The run itself: prints the whole report into the bound report. Errors
  // pass to the caller as raised; Imprimir frees the instance either way.
  virtual void ImprimirInterno();
  // A parameter's value changed in the host's parameter window.
  virtual void DoParamChange(TObject* sender, TnpqParamItem* param);
  // The user entered, or left, a parameter's field in that window.
  virtual void DoParamEnter(TObject* sender, TnpqParamItem* param);
  virtual void DoParamExit(TObject* sender, TnpqParamItem* param);
  // Band `band`, listed for zebra rows, is about to print.
  virtual void DoZebradoBeforeSection(TObject* sender, int band);
  // After, and before, the host sets up its configuration window `control`.
  virtual void DepoisConfigurar(TObject* control);
  virtual void AntesConfigurar(TObject* control);

  // Prints a band of the report with the parameter values of this moment;
  // raises as TnrwReport::RepPrintSection does. Needs a bound report.
  void RepPrintSection(int band);
  // The text of a report parameter. Raises Exception "Parâmetro 'X' não
  // existe no relatório." for one the report lacks. Needs a bound report.
  std::string RepParam(const std::string& name) const;

 private:
  TnrwReport* report_;
  TDataSet* mainDataSet_;
};
