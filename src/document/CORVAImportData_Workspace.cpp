// Workspace reading is not part of this build yet: every workspace file is
// refused, so LoadFile reports it as not loaded. The workspace readers replace
// this file.

#include "document/CORVAImportData.h"

int CORVAImportData::LoadWorkspace(const std::string& path, bool add)
{
    (void)add;
    ClearError();
    return Fail("Workspace files cannot be read: " + path);
}

int CORVAImportData::LoadOvsWorkspace(const std::string& path)
{
    ClearError();
    return Fail("Workspace files cannot be read: " + path);
}
