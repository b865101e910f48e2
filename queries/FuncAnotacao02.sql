-- key: faDataAnot
-- Free annotations of a work card: the kind of annotation followed by its own
-- text, when it has one.
Select FA.DataAnot faDataAnot,
       FA.CodigoAnot faCodigoAnot,
       Case When FA.TextoAnot Is Null Or FA.TextoAnot = '' Then A.DescrAnot
            Else A.DescrAnot || ': ' || FA.TextoAnot End anotDescrAnot
  From FuncAnotacao FA
  Left Join Anotacao A on A.CodigoAnot = FA.CodigoAnot
 Where FA.CodigoEmpresa = :CodigoEmpresa
   And FA.CodigoFuncContr = :CodigoFuncContr
 Order By FA.DataAnot, FA.CodigoAnot
