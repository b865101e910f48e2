// Unit Xelosfuncoes_u: masked formatting, the vacation list, guide-type tests
// and workload texts.
#include "host/payroll/Xelosfuncoes_u.h"

#include <map>

#include "host/data/Nutildb.h"
#include "host/payroll/nformat_mask.h"
#include "host/sysutils/format_float.h"
#include "host/sysutils/format_settings.h"
#include "host/sysutils/per_thread.h"
#include "host/sysutils/sysutils.h"

namespace Xelosfuncoes_u {

namespace {

// A report formats every row through the same two or three masks; reading
// each once per thread keeps the grammar out of the row loop.
const nrw::payroll::NFormatMask& CachedMask(const std::string& text) {
  static nrw::PerThread<std::map<std::string, nrw::payroll::NFormatMask, std::less<>>> perThread;
  auto& cache = perThread.Get();
  if (const auto it = cache.find(text); it != cache.end()) return it->second;
  if (cache.size() >= 64) cache.clear();
  return cache.emplace(text, nrw::payroll::NFormatMask::Parse(text)).first->second;
}

// SitPeriodo of a period still owed to the employee.
constexpr int64_t kPeriodoAberto = 3;

}  // namespace

std::string nFormatStr(const std::string& mascara, const Variant& valor) { return CachedMask(mascara).Format(valor); }

std::unique_ptr<TDataSet> ListarFerias(int64_t codigoEmpresa, int64_t codigoFuncContr, bool somenteAbertos) {
  std::unique_ptr<TDataSet> ferias =
      Nutildb::ExecutarSQL("ListarFerias01", {Variant(codigoEmpresa), Variant(codigoFuncContr)}, true, true, -1, "",
                           nullptr, true);
  if (somenteAbertos) {
    TField& situacao = ferias->FieldByName("SitPeriodo");
    ferias->First();
    while (!ferias->Eof()) {
      if (situacao.AsInteger() != kPeriodoAberto)
        ferias->Delete();
      else
        ferias->Next();
    }
    ferias->First();
  }
  return ferias;
}

bool BitLigado(const std::string& lista, int tipo) {
  std::size_t start = 0;
  while (start <= lista.size()) {
    std::size_t end = lista.find(';', start);
    if (end == std::string::npos) end = lista.size();
    int64_t entrada = 0;
    // An entry that is not a number (blanks only, say) lists nothing.
    if (TryStrToInt64(TrimView(std::string_view(lista).substr(start, end - start)), entrada) && entrada == tipo)
      return true;
    start = end + 1;
  }
  return false;
}

std::string FormatTime(int64_t valor, const std::string& padraoInteiro, const std::string& padraoFracao) {
  // Nine places keep the integer arithmetic below far from overflow.
  if (padraoFracao.size() > 9 || padraoFracao.find_first_not_of("0#") != std::string::npos)
    throw Exception("Padrão de fração de hora '" + padraoFracao + "' inválido: até nove casas, só '0' e '#'.");
  // Through unsigned so that the most negative value has a magnitude.
  const uint64_t minutos = valor < 0 ? 0 - static_cast<uint64_t>(valor) : static_cast<uint64_t>(valor);
  uint64_t horas = minutos / 60;
  const uint64_t resto = minutos % 60;

  std::string fracao;
  if (!padraoFracao.empty()) {
    // The fraction of the hour in integer arithmetic, rounded half up, so
    // 20 minutes are exactly 333 thousandths; 59 minutes to one decimal
    // round up into the next hour.
    uint64_t escala = 1;
    for (std::size_t i = 0; i < padraoFracao.size(); ++i) escala *= 10;
    uint64_t partes = (resto * escala * 2 + 60) / 120;
    if (partes >= escala) {
      ++horas;
      partes -= escala;
    }
    fracao = std::to_string(partes);
    fracao.insert(0, padraoFracao.size() - fracao.size(), '0');
    // Trailing '#' places print only a significant digit.
    std::size_t manter = fracao.size();
    while (manter > 0 && padraoFracao[manter - 1] == '#' && fracao[manter - 1] == '0') --manter;
    fracao.resize(manter);
  }

  std::string texto = FormatFloat(padraoInteiro, static_cast<double>(horas));
  if (!fracao.empty()) texto += FormatSettings.DecimalSeparator + fracao;
  if (valor < 0 && (horas != 0 || fracao.find_first_not_of('0') != std::string::npos)) texto.insert(0, 1, '-');
  return texto;
}

}  // namespace Xelosfuncoes_u
