// TnrwBaseDll: the base class of every report plug-in, and the class
// reference through which the host reaches a plug-in's class.
#pragma once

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

// A class reference ("class of TnrwBaseDll"): the class's name, its
// class-level Versao, its virtual constructor and its published methods.
struct TnrwBaseDllClass {
  std::string className;
  std::string (*Versao)() = nullptr;
  TnrwBaseDll* (*Create)(TnrwReport* report) = nullptr;
  std::vector<TMethodInfo> methods;
  const TnrwBaseDllClass* parent = nullptr;
};

class TnrwBaseDll : public TObject {
 public:
  // Binds the instance to the report and to its main dataset (query 0).
  explicit TnrwBaseDll(TnrwReport* report);
  ~TnrwBaseDll() override;
  TnrwBaseDll(const TnrwBaseDll&) = delete;
  TnrwBaseDll& operator=(const TnrwBaseDll&) = delete;

  // Instances alive in this process: tests prove a run frees its instance.
  static int LiveCount();
  // The base class's own reference.
  static const TnrwBaseDllClass& ClassInfo();
  static std::string Versao();

  TnrwReport* Report() const { return report_; }
  // The report's main dataset; its current row is the contract being printed.
  TDataSet* MainDataSet() const { return mainDataSet_; }

  // Virtual operations, in the order of their slots.
  virtual void CriarListaSectionsParaZebrar();
  virtual void CriarListaSectionsTrocaCor();
  virtual TnDMReport* RepInterno();
  virtual void ImprimirInterno();
  virtual void DoParamChange(TObject* sender, TnpqParamItem* param);
  virtual void DoParamEnter(TObject* sender, TnpqParamItem* param);
  virtual void DoParamExit(TObject* sender, TnpqParamItem* param);
  virtual void DoZebradoBeforeSection(TObject* sender, int band);
  virtual void DepoisConfigurar(TObject* control);
  virtual void AntesConfigurar(TObject* control);

  // Prints a band of the report with the parameter values of this moment.
  void RepPrintSection(int band);
  // The text of a report parameter (Exception for one the report lacks).
  std::string RepParam(const std::string& name) const;

 private:
  TnrwReport* report_;
  TDataSet* mainDataSet_;
};
