Select CodigoEmpresa From GrupoCalculoEmpresa Where CodigoGrupoCalculo = :CodigoGrupoCalculo Order By CodigoEmpresa
