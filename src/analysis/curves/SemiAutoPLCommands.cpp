/*
 * Opens CSemiAutoPLDlg on the primary selection when the first object is a mesh with triangles,
 * and binds the command that does so.
 */
#include "analysis/curves/SemiAutoPLCommands.h"

#include "analysis/curves/CSemiAutoPLDlg.h"
#include "analysis/curves/PrepLineCaseRecords.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {

bool OpenSemiAutoPrepLineTool(CORVADoc& doc)
{
    CORVAObject* first = doc.m_Selection1.empty() ? nullptr : doc.m_Selection1.front();
    // The tool draws on the stump's triangles: nothing else can carry it.
    auto* stump = first && first->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(first) : nullptr;
    // An empty selection was turned into null above, so this one test covers an empty list, a null
    // entry, another kind of object, a failed cast and a mesh without triangles.
    if (!stump || stump->GetNumTriangles() == 0)
        return false;
    auto* tool = new CSemiAutoPLDlg;
    // The tool receives the whole selection, although just the first object was tested.
    tool->SetObjectList(doc.m_Selection1);
    // No ShowWindow follows, which keeps the tool hidden as its record says.
    tool->Create(CInteractionDlg::EmptyTemplate);
    return true;
}

void RegisterSemiAutoPLDispatch()
{
    CORVADispatcher::Bind(orvena::document::ToolRecord(SemiAutomatedPrepLine, PrepLineTable,
                                                       "CSemiAutoPLDlg, object list, hidden",
                                                       CInteractionDlg::EmptyTemplate),
                          [](CORVADoc& doc) {
                              OpenSemiAutoPrepLineTool(doc);
                              return orvena::document::CaseEnd::Return;
                          });
}

}   // namespace orvena::analysis
