// The working state of one report run: made by the set-up, lived through by
// the employee loop and the sections, ended by the loop's clean-up.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/dataset/dataset.h"
#include "host/dataset/params.h"
#include "host/sysutils/date_time.h"

namespace ctps {

// Slots of the section dataset table, indexed by section number.
constexpr int kSectionSlots = 13;

// The main-query fields read by position, in the order they are looked up.
enum MainField {
  kRegistroInformat,
  kLivroReg,
  kFolhaLivroReg,
  kFichaReg,
  kCodigoConselho,
  kCodigoEmpresa,
  kCodigoFuncContr,
  kMainFieldCount
};

struct RunState {
  TDataSet* main = nullptr;
  std::array<int, kMainFieldCount> mainPositions{};
  // The admission and dismissal dates, -1 until the first card reads them.
  int admissionPosition = -1;
  int dismissalPosition = -1;

  std::string moneyMask;
  TDateTime periodStart = 0;
  TDateTime periodEnd = 0;
  std::string selectedSections;
  // Whether ";n;" occurs in selectedSections, for every slot number n: each
  // section asks for every card.
  std::array<bool, kSectionSlots> sectionSelected{};
  int copies = 1;
  std::string unionValuesSql;

  // Whether the database spares round trips when a card's refreshes are
  // sent ahead together (PostgreSQL).
  bool sendsAhead = false;

  // Created for the first work-card record, refreshed for the later ones.
  std::unique_ptr<TParams> sectionParams;
  std::array<std::unique_ptr<TDataSet>, kSectionSlots> slots;
  // Column positions per section, -1 until resolved; resolved once per run.
  std::array<std::vector<int>, kSectionSlots> positions;

  int progressCount = 0;
  int progressTotal = 0;
  int copyCounter = 1;
  bool hasRow = false;

  // The contract being printed.
  int64_t company = 0;
  int64_t contract = 0;

  // The union-guide rows of terminations, kept open across contracts.
  std::unique_ptr<TDataSet> unionGuide;
  int guideTypePosition = -1;
  int guideCompetencePosition = -1;
};

}  // namespace ctps
