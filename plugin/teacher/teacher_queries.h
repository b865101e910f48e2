// The three teacher queries, loaded once per run. Each has one "%s" where
// the run's selection filter goes; the blanks around it are part of the
// texts.
#pragma once

namespace ctps {

// Holds the query templates and index keys from which the teacher datasets are opened. The filter
// put in place of "%s" names columns of FC and continues the where clause, so each template must
// keep that alias and a condition ahead of the marker. Grouping here leaves one row per contract,
// so the printing loop visits a contract's detail rows once.
inline constexpr const char* kTeacherContractsSql =
    "Select FCP.CodigoEmpresa, FCP.CodigoFuncContr From FuncContrato FC Join FuncContratoProf FCP on "
    "FCP.CodigoEmpresa = FC.CodigoEmpresa And FCP.CodigoFuncContr = FC.CodigoFuncContr Where "
    "FC.FormaCalculo In (2, 3)  %s group by FCP.CodigoEmpresa, FCP.CodigoFuncContr";

// QtdeHoraDiaria is the sum of day and night quantities: 120 and 30 give 150. The inner join to
// FuncSalarioProf keeps an hours row only if a rate exists for the same contract, class type and
// start date.
inline constexpr const char* kTeacherSchedulesSql =
    "Select FCP.CodigoEmpresa, FCP.CodigoFuncContr, FCP.DataInicial, FCP.QtdeHoraDiurna, "
    "FCP.QtdeHoraNoturna, (FCP.QtdeHoraDiurna + FCP.QtdeHoraNoturna) QtdeHoraDiaria, "
    "FCP.CodigoProfTipoAula, PTA.DescrProfTipoAula From FuncContrato FC Join FuncContratoProf FCP on "
    "FCP.CodigoEmpresa = FC.CodigoEmpresa And FCP.CodigoFuncContr = FC.CodigoFuncContr Join "
    "ProfTipoAula PTA on PTA.CodigoEmpresa = FCP.CodigoEmpresa And PTA.CodigoProfTipoAula = "
    "FCP.CodigoProfTipoAula Join FuncSalarioProf FSP on FSP.CodigoEmpresa = FC.CodigoEmpresa And "
    "FSP.CodigoFuncContr = FC.CodigoFuncContr And FSP.CodigoProfTipoAula = PTA.CodigoProfTipoAula And "
    "FSP.DataInicial = FCP.DataInicial Where FC.FormaCalculo In (2, 3)  %s ";

// Of several salary rows with the same start date only the highest SEQ counts: with 1, 2 and 3,
// only the rates tied to 3 are read. A salary whose reason is not in Motivo drops out.
inline constexpr const char* kTeacherSalariesSql =
    "Select FC.CodigoEmpresa, FC.CodigoFuncContr, FSP.DataInicial, FSP.CodigoProfTipoAula, "
    "PTA.DescrProfTipoAula, FSP.ValorAula, M.CodigoMotivo, M.DescrMotivo, FS.DataEfeito From "
    "FuncContrato FC Join FuncSalario FS on FS.CodigoEmpresa = FC.CodigoEmpresa And FS.CodigoFuncContr "
    "= FC.CodigoFuncContr and FS.SEQ = (select max(FuB.SEQ)               from FuncSalario FuB         "
    "      where FuB.DataInicial   = FS.DataInicial               and FuB.CodigoEmpresa = "
    "FS.CodigoEmpresa               and FuB.CodigoFuncContr = FS.CodigoFuncContr) Join FuncSalarioProf "
    "FSP on FSP.CodigoEmpresa = FS.CodigoEmpresa And FSP.CodigoFuncContr = FS.CodigoFuncContr and "
    "FSP.DataInicial = FS.DataInicial AND FSP.SEQFUNCSALARIO = FS.SEQ Join ProfTipoAula PTA on "
    "PTA.CodigoEmpresa = FC.CodigoEmpresa And PTA.CodigoProfTipoAula = FSP.CodigoProfTipoAula Join "
    "Motivo M on M.CodigoMotivo = FS.CodigoMotivo Where FC.FormaCalculo In (2, 3)  %s ";

inline constexpr const char* kTeacherContractsKey = "CodigoEmpresa;CodigoFuncContr";
// Company and contract must stay first, because the detail range gives values for just these two;
// the other fields set the printing order.
inline constexpr const char* kTeacherRowsKey = "CodigoEmpresa;CodigoFuncContr;DataInicial;DescrProfTipoAula";

}  // namespace ctps
