// Placeholder until the report run lands: the class's virtual operations
// need a definition for the library to link.
#include "plugin/xeloORAtualizacaoCTPS.h"

void TxeloORAtualizaCart::ImprimirInterno() {}
