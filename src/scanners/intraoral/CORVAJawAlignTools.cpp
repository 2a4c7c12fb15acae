#include "scanners/intraoral/CORVAJawAlignTools.h"

CORVAJawAlignTools::CORVAJawAlignTools() = default;

CORVAJawAlignTools::~CORVAJawAlignTools() = default;
