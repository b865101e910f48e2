-- key: fcDataInicial
-- Position changes of a contract, with the occupation code (CBO) of the position.
Select FC.DataInicial fcDataInicial,
       FC.CodigoCargo fcCodigoCargo,
       C.DescrCargo carDescrCargo,
       FC.CodigoMotivo fcCodigoMotivo,
       M.DescrMotivo motDescrMotivo,
       C.CBO carCBO
  From FuncCargo FC
  Left Join Cargo C on C.CodigoEmpresa = FC.CodigoEmpresa
                   And C.CodigoCargo = FC.CodigoCargo
  Left Join Motivo M on M.CodigoMotivo = FC.CodigoMotivo
 Where FC.CodigoEmpresa = :CodigoEmpresa
   And FC.CodigoFuncContr = :CodigoFuncContr
 Order By FC.DataInicial
