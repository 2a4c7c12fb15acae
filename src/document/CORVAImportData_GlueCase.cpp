/*
 * Delegates reading to the installed bridge case loader and turns its count and reason into
 * success or a failure.
 */
#include "core/Hooks.h"
#include "document/CORVAImportData.h"
#include "document/GlueCaseImport.h"
#include "document/ReasonText.h"

using orvena::document::Reason;

bool CORVAImportData::ImportGlueCaseFile(const std::string& path, const std::string& baseName)
{
    ClearError();
    const orvena::document::GlueCaseLoader& loader = orvena::document::GetGlueCaseLoader();
    if (!loader) {
        orvena::hooks::ReportNotInstalled("Bridge case loader");
        Fail(Reason("No bridge case loader is installed to read %s", path.c_str()));
        return false;
    }
    std::string reason;
    const int added = loader(path, baseName, reason);
    if (added > 0)
        return true;
    // Zero and negative counts both land here; a reason given by the loader is kept, and this text
    // only replaces an empty one.
    if (reason.empty())
        reason = Reason("No bridge element was read from %s", path.c_str());
    Fail(reason);
    return false;
}
