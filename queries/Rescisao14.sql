-- The termination of a contract with its cause and notice. Complementary
-- terminations (TipoRescisao 2) repeat the cause and notice of the first and
-- are left out.
Select CR.TipoAfastCaged TIPOAFASTCAGED,
       R.CodigoCausa CODIGOCAUSA,
       CR.DescrCausa DESCRCAUSA,
       R.AvisoPrevio AVISOPREVIO,
       R.DataAvPrevio DATAAVPREVIO,
       R.DiasAvisoTrab DIASAVISOTRAB,
       R.DiasAvInden DIASAVINDEN,
       R.DiasAvReav DIASAVREAV,
       R.InicioContagem INICIOCONTAGEM
  From Rescisao R
  Left Join CausaRescisao CR on CR.CodigoCausa = R.CodigoCausa
 Where R.CodigoEmpresa = :CodigoEmpresa
   And R.CodigoFuncContr = :CodigoFuncContr
   And R.TipoRescisao = 1
 Order By R.DataResc
