#include "scanners/intraoral/CORVAJawAlignFunc.h"
#include "scanners/intraoral/CORVAAlignPartsEvalDlg.h"
#include "scanners/intraoral/JawAlignCommands.h"

CORVAJawAlignFunc::CORVAJawAlignFunc() = default;

CORVAJawAlignFunc::~CORVAJawAlignFunc() = default;
