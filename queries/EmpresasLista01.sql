-- The companies a page offers to choose from, a page at a time: those whose
-- name, code or CNPJ holds :Texto (a LIKE pattern, its own % and _ escaped
-- with \), with how many there are in all.
Select E.CodigoEmpresa,
       E.NomeEmpresa,
       E.CNPJ,
       Count(*) Over () As Total
  From Empresa E
 Where Lower(E.NomeEmpresa) Like Lower(:Texto) Escape '\'
    Or Cast(E.CodigoEmpresa As VarChar(20)) Like :Texto Escape '\'
    Or Coalesce(E.CNPJ, '') Like :Texto Escape '\'
 Order By E.CodigoEmpresa
 Limit :Quantos Offset :Desde
