// The algorithm steps of the out-of-core run: the module's matcher, merge,
// artefact filter, sampling and smoothing.

#include "scanners/outofcore/CWU_MainOOC.h"

CWU_MainOOC::Stages CWU_MainOOC::ModuleStages() { return {}; }
