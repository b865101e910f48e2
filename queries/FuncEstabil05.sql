-- key: feDataInicial
-- Stability periods of a contract, all of them: the report picks those that
-- meet its period. An open-ended stability has no end date.
Select FE.DataInicial feDataInicial,
       FE.DataFinal feDataFinal,
       FE.CodigoEstabil feCodigoEstabil,
       E.DescrEstabil estDescrEstabil
  From FuncEstabil FE
  Left Join Estabilidade E on E.CodigoEstabil = FE.CodigoEstabil
 Where FE.CodigoEmpresa = :CodigoEmpresa
   And FE.CodigoFuncContr = :CodigoFuncContr
 Order By FE.DataInicial, FE.CodigoEstabil
