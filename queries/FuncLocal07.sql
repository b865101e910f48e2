-- key: flDataTransf
-- Workplaces of a contract: establishment and organisational unit from each
-- transfer on.
Select FL.DataTransf flDataTransf,
       FL.CodigoEstab flCodigoEstab,
       ES.NomeFantasia esNomeFantasia,
       FL.ClassifOrgan flClassifOrgan,
       O.DescrOrgan organDescrOrgan,
       ES.InscrFederal esInscrFederal
  From FuncLocal FL
  Left Join Estabelecimento ES on ES.CodigoEmpresa = FL.CodigoEmpresa
                              And ES.CodigoEstab = FL.CodigoEstab
  Left Join Organograma O on O.CodigoEmpresa = FL.CodigoEmpresa
                         And O.ClassifOrgan = FL.ClassifOrgan
 Where FL.CodigoEmpresa = :CodigoEmpresa
   And FL.CodigoFuncContr = :CodigoFuncContr
 Order By FL.DataTransf
