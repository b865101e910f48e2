-- key: afDataAfast
-- Leaves of a contract; an open leave has no end date.
Select A.DataAfast afDataAfast,
       A.DataTermino afDataTermino,
       A.CodigoSit afCodigoSit,
       S.DescrSit sitDescrSit
  From Afastamento A
  Left Join Situacao S on S.CodigoSit = A.CodigoSit
 Where A.CodigoEmpresa = :CodigoEmpresa
   And A.CodigoFuncContr = :CodigoFuncContr
 Order By A.DataAfast
