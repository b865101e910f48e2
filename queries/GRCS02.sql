-- Union contributions withheld in the terminations of a contract, summed by
-- union, competence month and guide type. The caller puts in place of the
-- marker the expression over R (Rescisao) that gives the competence
-- month of a termination. Guide types keep the numbering of the termination
-- form (2 and 3 the other way round from GRCS).
Select X.sNomeSind,
       X.pcCompet,
       X.gcTipoGRCS,
       Cast(Sum(X.ValorContrib) as Numeric(18,2)) sumValorContrib
  From (Select S.NomeSind sNomeSind,
               %s pcCompet,
               RG.TipoGRCS gcTipoGRCS,
               RG.ValorContrib
          From Rescisao R
          Join RescisaoGRCS RG on RG.CodigoEmpresa = R.CodigoEmpresa
                              And RG.CodigoFuncContr = R.CodigoFuncContr
                              And RG.DataResc = R.DataResc
                              And RG.TipoRescisao = R.TipoRescisao
          Join Sindicato S on S.CodigoSind = RG.CodigoSind
         Where R.CodigoEmpresa = :CodigoEmpresa
           And R.CodigoFuncContr = :CodigoFuncContr) X
 Group By X.sNomeSind, X.pcCompet, X.gcTipoGRCS
 Order By X.pcCompet, X.sNomeSind, X.gcTipoGRCS
