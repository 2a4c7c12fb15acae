// The out-of-core run of command 33351 and the meshing of its result.

#include "scanners/outofcore/CWU_MainOOC.h"

class CWU_MainOOC::WorkFolderGuard {
public:
    std::filesystem::path m_Path;
};

CWU_MainOOC::CWU_MainOOC() = default;
CWU_MainOOC::~CWU_MainOOC() = default;
