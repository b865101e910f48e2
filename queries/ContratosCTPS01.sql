-- The contracts of a work-card run, one row each, with what the header of
-- the card shows. The host puts the selection filter, which names
-- FC.CodigoEmpresa and FC.CodigoFuncContr, in place of the marker behind 1 = 1.
Select FC.REGISTROINFORMAT,
       FC.LIVROREG,
       FC.FOLHALIVROREG,
       FC.FICHAREG,
       FC.CodigoConselho,
       FC.CodigoEmpresa,
       FC.CodigoFuncContr,
       FC.DataAdm,
       FC.DataDem,
       FC.NomeFunc,
       FC.CPF,
       FC.PIS,
       FC.NumeroCTPS,
       FC.SerieCTPS,
       FC.UFCTPS,
       FC.DataNasc,
       FC.FormaCalculo,
       E.NomeEmpresa,
       E.CNPJ,
       E.Endereco,
       E.Cidade,
       E.UF
  From FuncContrato FC
  Join Empresa E on E.CodigoEmpresa = FC.CodigoEmpresa
 Where 1 = 1 %s
 Order By FC.CodigoEmpresa, FC.CodigoFuncContr
