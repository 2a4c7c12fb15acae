#pragma once
// The importer's class is declared with the scene objects, which implement
// one of its readers; the document library implements the rest.
#include "objects/CORVAImportData.h"
