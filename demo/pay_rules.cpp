/*
 * Prices contracts from fixed tables: raises by year, salaries by position, class rates by type
 * and fees by union. The functions keep no state and check no codes, so an unlisted code gets the
 * default of its switch instead of an error. Callers scale these amounts and pass the result
 * through Cents last.
 */
#include "demo/pay_rules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "demo/reference_data.h"

namespace nrw::demo {

// The index counts from 2011 and is clamped to the table: 2024 gives index 13, which is 4.10.
// Years before 2011 get 6.50 and years after 2025 get 4.80.
double CollectiveRaise(int year) {
  static constexpr double raises[] = {6.50, 7.00, 6.80, 6.20, 8.30, 9.80, 5.00, 2.50,
                                      3.60, 4.40, 5.20, 10.20, 5.90, 4.10, 4.80};
  const int i = std::clamp(year - 2011, 0, static_cast<int>(std::size(raises)) - 1);
  return raises[i];
}

int BaseMonth(int empresa) { return empresa == kEscola ? 3 : 5; }

double PositionSalary(int cargo) {
  switch (cargo) {
    case kCarProfInfantil: return 3650.0;
    case kCarProfFundamental: return 3980.0;
    case kCarProfMedio: return 4420.0;
    case kCarCoordenador: return 6200.0;
    case kCarSecretaria: return 3100.0;
    case kCarAuxAdministrativo: return 2150.0;
    case kCarAssistenteAdministrativo: return 2680.0;
    case kCarInspetor: return 1890.0;
    case kCarAuxLimpeza: return 1620.0;
    case kCarCozinheiro: return 2350.0;
    case kCarAuxCozinha: return 1710.0;
    case kCarNutricionista: return 4300.0;
    case kCarVendedor: return 1800.0;
    case kCarMotorista: return 2450.0;
    case kCarConfeiteiro: return 2200.0;
    case kCarManutencao: return 1950.0;
    case kCarSupervisor: return 4100.0;
    default: return 2000.0;
  }
}

double ClassRate(int tipoAula) {
  switch (tipoAula) {
    case kAulaInfantil: return 26.50;
    case kAulaFundamental1: return 28.00;
    case kAulaFundamental2: return 30.50;
    case kAulaMedio: return 33.00;
    case kAulaPreVestibular: return 35.50;
    default: return 22.00;  // hora-atividade: planning, not teaching
  }
}

// The default is also the fee of kSindAsseio, which has no case of its own.
double MemberFee(int sindicato) {
  switch (sindicato) {
    case kSindProfessores: return 42.00;
    case kSindAuxiliaresEscolares: return 28.50;
    case kSindRefeicoes: return 31.00;
    default: return 26.40;
  }
}

// Halves round away from zero; 3650.0 / 30.0 = 121.666... becomes 121.67.
double Cents(double value) { return std::round(value * 100.0) / 100.0; }

}  // namespace nrw::demo
