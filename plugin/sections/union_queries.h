// The SQL texts of the union-contributions section: the union-values query,
// built once per run around the guide-type filter, and the termination-month
// expression that completes the union-guide query.
#pragma once

#include <string>

namespace ctps {

// The literal pieces, blanks included: the query reaches the data services
// exactly as written here.
inline constexpr const char* kUnionValuesHead =
    "Select        s.NomeSind sNomeSind,        pc.Compet pcCompet,        gc.TipoGRCS gcTipoGRCS,"
    "        Cast(Sum(ValorContrib) as Numeric(18,2)) sumValorContrib   from GRCS gc,        Sindicato s,"
    "        PeriodoCalculo pc  where gc.CodigoEmpresa = :CodigoEmpresa and gc.CodigoFuncContr = "
    ":CodigoFuncContr and gc.CodigoSind = s.CodigoSind and ";
inline constexpr const char* kUnionValuesTail[] = {
    " and ",
    "pc.CodigoEmpresa = gc.CodigoEmpresa and ",
    "pc.CodigoPerCalculo = gc.CodigoPerCalculo ",
    "group by s.NomeSind, pc.Compet, gc.TipoGRCS ",
    "order by 2 ",
};

// First day of the month of the termination (or of its payment, for every
// termination type but 1).
inline constexpr const char* kTerminationMonthExpression =
    "case R.TipoRescisao when 1 then    {TIMESTAMPADD(DAY, - {EXTRACT(DAY, R.DataResc)} + 1, "
    "R.DataResc)}   else    {TIMESTAMPADD(DAY, - {EXTRACT(DAY, R.DataPgtoResc)} + 1, "
    "R.DataPgtoResc)} end ";

// The union-values query with `guideTypeFilter` (a condition on gc.TipoGRCS)
// in its where clause.
inline std::string BuildUnionValuesSql(const std::string& guideTypeFilter) {
  std::string sql = kUnionValuesHead;
  sql += guideTypeFilter;
  for (const char* piece : kUnionValuesTail) sql += piece;
  return sql;
}

}  // namespace ctps
