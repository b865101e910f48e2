// The work-card update report: the report class TxeloORAtualizaCart. The
// class is declared here; its run lives in plugin/run/, the teacher data in
// plugin/teacher/ and each history section in plugin/sections/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/dataset/dataset.h"
#include "host/report/base_dll.h"

namespace ctps {
struct RunState;
struct SectionDef;
}  // namespace ctps

class TxeloORAtualizaCart : public TnrwBaseDll {
 public:
  explicit TxeloORAtualizaCart(TnrwReport* report);
  ~TxeloORAtualizaCart() override;

  static std::string Versao();
  static const TnrwBaseDllClass& ClassInfo();

  // The whole report run: set-up, then the employee loop with its clean-up.
  void ImprimirInterno() override;
  void DoParamChange(TObject* sender, TnpqParamItem* param) override;
  void DoParamEnter(TObject* sender, TnpqParamItem* param) override;
  void DoParamExit(TObject* sender, TnpqParamItem* param) override;

  // Section n is selected when ";n;" occurs in the selected-section list.
  bool IsSectionSelected(int n) const;
  // C1 := caption, then band 28.
  void PrintSectionTitle(const std::string& caption);

  // Teacher data: loaded once per run, reached by key afterwards.
  void PrepareTeacherData();
  void OpenTeacherContracts();
  void OpenTeacherSalaries();
  void OpenTeacherSchedules();
  bool LocateTeacherContract();

  // Prints the union-contribution lines of one source (union values or
  // union-guide rows).
  void PrintUnionContributions(TDataSet* dataset);
  static std::string DescribeNoticeType(int64_t code);

 private:
  // Set-up (before the loop) and the loop with its clean-up.
  void SetUp();
  void EmployeeLoop();
  void PrintWorkCardRecord();
  void SendCardQueriesAhead();
  void CleanUp();

  // The shared section procedure, and the sections that add to it.
  // RunSection is the whole procedure; FetchSectionRows is its first half
  // (open or refresh the slot, resolve positions, key, range) for sections
  // that print their rows themselves; nullptr when the section is not
  // selected.
  void RunSection(const ctps::SectionDef& section);
  TDataSet* FetchSectionRows(const ctps::SectionDef& section, const std::string& queryText);
  void PrintSectionRows(const ctps::SectionDef& section, TDataSet& dataset);
  std::string ColumnText(const ctps::SectionDef& section, size_t column, TDataSet& dataset) const;
  void PrintSalaryHistory();
  void PrintLeaves();
  void PrintVacations();
  void PrintUnionSection();
  void PrintPositions();
  void PrintWorkSchedules();
  void PrintWorkplaces();
  void PrintStabilityPeriods();
  void PrintAnnotations();
  void PrintTermination();
  // Whether the card prints its termination: the section is selected and
  // the contract was dismissed before the emission date.
  bool PrintsTermination() const;
  bool TakesTeacherVariant();

  // Sets the report parameter `name`, adding it when the report lacks it.
  // The sections pass literals and their static tables, so the item found is
  // kept under the name's address (and checked against its name).
  void SetValue(const char* name, std::string_view text);
  // The class-type table of a teacher contract: rates (salaries) or weekly
  // class hours, from the teacher datasets, without period restriction.
  void PrintTeacherTable(int headerBand, int rowBand, TDataSet* rows, bool salaries);
  // C1..C9 of one teacher rate (salaries) or hours row, as band 33 or 35
  // prints them.
  void SetTeacherRowValues(TDataSet& row, bool salaries);
  std::string TeacherFilter();
  void OpenTeacherDataSet(std::unique_ptr<TDataSet>& target, const char* queryTemplate,
                          const char* keyFieldNames);

  std::unique_ptr<TDataSet> FCurFuncContratoProf;
  std::unique_ptr<TDataSet> FCurFuncContratoProfSalario;
  std::unique_ptr<TDataSet> FCurFuncContratoProfEscala;
  std::string FMascCompet;
  std::string FTipoGRCS;

  // The items SetValue found, by the address of the name it was given,
  // while the report's parameter list keeps the generation they were found
  // in: the sections set a handful of parameters for every printed line.
  struct KeptParam {
    const char* name;
    std::string given;  // the name's text when the item was found by it
    TnpqParamItem* item;
  };
  std::vector<KeptParam> keptParams_;
  uint64_t keptGeneration_ = UINT64_MAX;

  // State of the run in progress; empty outside ImprimirInterno.
  std::unique_ptr<ctps::RunState> run_;
};
