-- Acquisition periods of a contract, each with the vacation taken in it: one
-- row per taking (a period split in two gives two rows), one row with empty
-- vacation columns for a period nothing was taken of yet.
-- SitPeriodo:
--   1 em aquisição: the twelve months are still running;
--   2 quitado: the vacation owed has been taken in full;
--   3 vencido: complete and still owed, in whole or in part;
--   4 perdido: the right was lost through absences (CLT art. 133);
--   5 indenizado: paid out in the termination.
Select PA.DataInicial,
       PA.DataFinal,
       F.DataInicialFerias,
       F.DataFinalFerias,
       F.DiasFerias,
       F.DiasAbono,
       Case F.TipoFerias When 1 Then 'Individual' When 2 Then 'Coletiva' End TipoFerias,
       PA.SitPeriodo
  From PeriodoAquisitivo PA
  Left Join Ferias F on F.CodigoEmpresa = PA.CodigoEmpresa
                    And F.CodigoFuncContr = PA.CodigoFuncContr
                    And F.DataInicial = PA.DataInicial
 Where PA.CodigoEmpresa = :CodigoEmpresa
   And PA.CodigoFuncContr = :CodigoFuncContr
 Order By PA.DataInicial, F.DataInicialFerias
