// The browser function table saved by NP_Initialize and cleared by NP_Shutdown; every
// browser service calls through it. Private to plugin/.
#pragma once

#include "plugin/NPAPI.h"

void setBrowserTable(NPNetscapeFuncs* table);
