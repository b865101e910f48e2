-- The contracts of one company a page offers to choose from, a page at a
-- time: those whose name, registration or CPF holds :Texto (a LIKE pattern,
-- its own % and _ escaped with \), with how many there are in all. The
-- registration is the card's: "Ficha N" or "Livro N - Folha M".
Select FC.CodigoFuncContr,
       FC.REGISTROINFORMAT,
       FC.FICHAREG,
       FC.LIVROREG,
       FC.FOLHALIVROREG,
       FC.NomeFunc,
       FC.DataAdm,
       FC.CPF,
       Count(*) Over () As Total
  From FuncContrato FC
 Where FC.CodigoEmpresa = :CodigoEmpresa
   And (Lower(FC.NomeFunc) Like Lower(:Texto) Escape '\'
        Or Coalesce(FC.CPF, '') Like :Texto Escape '\'
        Or Cast(FC.FICHAREG As VarChar(20)) Like :Texto Escape '\'
        Or Cast(FC.LIVROREG As VarChar(20)) Like :Texto Escape '\'
        Or Cast(FC.CodigoFuncContr As VarChar(20)) Like :Texto Escape '\')
 Order By FC.CodigoFuncContr
 Limit :Quantos Offset :Desde
