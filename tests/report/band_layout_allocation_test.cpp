// Laying out and placing a band allocates nothing once a run is warm: this
// executable counts every operator new of the thread under test, so a
// string or vector that loses its room from one band to the next shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "host/report/engine/band_layout.h"
#include "host/report/engine/text_metrics.h"

// The replacements below pair malloc with free, which GCC cannot see
// through operator new's inlined callers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

thread_local bool counting = false;
thread_local long allocations = 0;

void* Allocate(std::size_t size) {
  if (counting) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace nrw::report {
namespace {

CellDef Cell(double x, double width, bool bold, Align align) {
  CellDef cell;
  cell.source = CellSource::Parameter;
  cell.xMm = x;
  cell.yMm = 1;
  cell.widthMm = width;
  cell.heightMm = 5;
  cell.bold = bold;
  cell.fontSizePt = bold ? 8 : 9;
  cell.align = align;
  return cell;
}

// Texts longer than a string keeps inside itself, so that a copy made anew
// for a cell would have to allocate.
struct Round {
  std::vector<std::string> small;  // for the band of 3 cells
  std::vector<std::string> large;  // for the band of 6
};

TEST(BandLayoutAllocations, AWarmLayoutAllocatesNothingForBandAfterBand) {
  BandDef small;
  small.heightMm = 7;
  small.cells = {Cell(0, 60, true, Align::Left), Cell(60, 60, false, Align::Right), Cell(120, 60, false, Align::Center)};
  BandDef large = small;
  large.cells.push_back(Cell(0, 30, false, Align::Left));
  large.cells.back().yMm = 4;
  large.cells.back().wrap = true;  // a wrapping cell whose text fits its one line
  large.cells.push_back(Cell(30, 40, true, Align::Right));
  large.cells.push_back(Cell(70, 0, false, Align::Left));  // runs to the margin
  const PageDef page;
  const FontMetrics metrics("DejaVu Sans");

  const std::vector<Round> rounds = {
      {{"Carteira de Trabalho e Previdência", "Maria da Conceição Souza", "31/12/2024"},
       {"Empresa Exemplo Comércio Ltda", "R$ 12.345,67", "Anotações gerais", "Rua das Acácias, 123",
        "Profissional", "   "}},
      {{"Joana d'Arc Pereira Neto", "Remuneração mensal", "01/01/2023"},
       {"Outra Companhia Industrial S.A.", "R$ 1.000.000,00", "Contribuição sindical", "Avenida Brasil, 4567",
        "Profissional", ""}},
  };
  BandLayout layout;
  std::vector<PrintedCell> printed;
  const auto print = [&](const BandDef& band, const std::vector<std::string>& texts) {
    layout.LayOut(band, texts, page, metrics);
    layout.Place(0, layout.HeightMm(), true, 20, 10, printed);
  };
  // Warm: every band and every text once, as the first cards of a run,
  // and a value as long as the new ones to come.
  std::vector<std::string> fresh = rounds[0].large;
  fresh[1] = "R$ 0000,00 a mais do que antes";
  for (const Round& round : rounds) {
    print(small, round.small);
    print(large, round.large);
    print(large, fresh);
  }
  // The texts the table measures may be new ones; a text harfbuzz shapes
  // ("Profissional": its f may start a ligature) is measured once a run.
  counting = true;
  for (int card = 0; card < 49; ++card) {
    const Round& round = rounds[static_cast<size_t>(card) % rounds.size()];
    print(small, round.small);
    counting = false;  // the new text itself is the test's
    fresh[1] = "R$ " + std::to_string(1000 + card) + ",00 a mais do que antes";
    counting = true;
    print(large, card % 3 == 0 ? fresh : round.large);
  }
  counting = false;
  EXPECT_EQ(allocations, 0);
  ASSERT_EQ(printed.size(), large.cells.size());
  EXPECT_EQ(printed[1].lines.size(), 1u);
  EXPECT_EQ(printed[1].lines[0].text, "R$ 1048,00 a mais do que antes") << "the last card's own text";
}

}  // namespace
}  // namespace nrw::report
