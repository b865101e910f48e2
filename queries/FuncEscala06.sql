-- key: feDataInicial
-- Work schedules of a contract; workloads in minutes.
Select FE.DataInicial feDataInicial,
       FE.CodigoEscala feCodigoEscala,
       E.DescrEscala esDescrEscala,
       E.CargaHorMensal esCargaHorMensal,
       E.CargaHorDiaria esCargaHorDiaria
  From FuncEscala FE
  Left Join Escala E on E.CodigoEmpresa = FE.CodigoEmpresa
                    And E.CodigoEscala = FE.CodigoEscala
 Where FE.CodigoEmpresa = :CodigoEmpresa
   And FE.CodigoFuncContr = :CodigoFuncContr
 Order By FE.DataInicial
