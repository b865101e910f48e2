-- key: fsDataInicial
-- Salary changes of a contract, every entry of a start date in sequence.
Select FS.DataInicial fsDataInicial,
       FS.ValorSal fsValorSal,
       FS.TipoSalario fsTipoSalario,
       FS.CodigoMotivo fsCodigoMotivo,
       M.DescrMotivo motDescrMotivo,
       FS.CodigoEstrutSal fsCodigoEstrutSal,
       FS.CodigoTabSal fsCodigoTabSal,
       FS.DataEfeito fsDataEfeito,
       FS.PercAumento fsPercAumento
  From FuncSalario FS
  Left Join Motivo M on M.CodigoMotivo = FS.CodigoMotivo
 Where FS.CodigoEmpresa = :CodigoEmpresa
   And FS.CodigoFuncContr = :CodigoFuncContr
 Order By FS.DataInicial, FS.SEQ
