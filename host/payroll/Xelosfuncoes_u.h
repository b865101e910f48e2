// Unit Xelosfuncoes_u: the payroll routines that reports share — masked
// formatting, the vacation list, guide-type tests and workload texts.
#pragma once

#include <memory>
#include <string>

#include "host/dataset/dataset.h"
#include "host/sysutils/variant.h"

namespace Xelosfuncoes_u {

// Formats a value through a mask; the grammar is documented in
// nformat_mask.h and the headers it names. Raises Exception "Máscara de
// formatação 'M' inválida: ..." for a mask it cannot read, and "Valor 'V'
// não pode ser formatado pela máscara 'M': ..." for a value the mask cannot
// take.
std::string nFormatStr(const std::string& mascara, const Variant& valor);

// The vacation (acquisition) periods of one contract: the rows of the stored
// query "ListarFerias01" with the columns DataInicial, DataFinal,
// DataInicialFerias, DataFinalFerias, DiasFerias, DiasAbono, TipoFerias,
// SitPeriodo in that order, as a new client dataset the caller releases with
// DestruirSQL. `somenteAbertos` true keeps only periods still owed. Raises
// Exception as Nutildb::ExecutarSQL does (on the default connection).
std::unique_ptr<TDataSet> ListarFerias(int64_t codigoEmpresa, int64_t codigoFuncContr, bool somenteAbertos);

// True exactly when `tipo` is one of the entries between ";" separators of
// `lista`; an entry that is not a whole number (blanks, say) lists nothing.
bool BitLigado(const std::string& lista, int tipo);

// A workload in minutes as decimal hours: the whole hours through the
// FormatFloat pattern `padraoInteiro`, then, when `padraoFracao` is not
// empty, the locale's decimal separator and the fraction of the hour through
// `padraoFracao` (a pattern of '0' and '#' digits). FormatTime(440, "0",
// "000") gives "7,333"; FormatTime(13200, "0", "000") gives "220,000".
// Raises Exception "Padrão de fração de hora 'P' inválido: ..." for a
// fraction pattern of more than nine places or of other characters.
std::string FormatTime(int64_t valor, const std::string& padraoInteiro, const std::string& padraoFracao);

}  // namespace Xelosfuncoes_u
