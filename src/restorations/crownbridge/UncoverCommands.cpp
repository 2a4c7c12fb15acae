#include "restorations/crownbridge/UncoverCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"

namespace orvena::restorations {

namespace {

CORVAObject* First(const std::vector<CORVAObject*>& selection) { return selection.empty() ? nullptr : selection[0]; }

void RunUncover(CORVADoc& doc, CObjPtCloud* neighbour)
{
    CTovak_GlueTool tool;
    tool.m_pDoc = &doc;
    tool.UncoverPL(dynamic_cast<CObjTriMesh*>(First(doc.m_Selection1)),
                   dynamic_cast<CObjPtCloud*>(First(doc.m_Selection2)), neighbour);
}

}   // namespace

void RegisterUncoverCommands()
{
    CORVADispatcher::Register(cmd::RepairIntersections, [](CORVADoc& doc) {
        CTovak_GlueTool tool;
        tool.m_pDoc = &doc;
        tool.RepairMesh(doc.m_Selection1);
    });
    // Both requests ask for point clouds, so the primary mesh is never
    // offered; the neighbouring line's request leaves out the hidden line.
    CORVADispatcher::Register(cmd::UncoverPLWithNeighbour, [](CORVADoc& doc) {
        if (doc.m_nSelectionSlot == 1) {
            doc.SelectObjectsAndRun(SelectHiddenPLPrompt, {kindPtCloud}, cmd::UncoverPLWithNeighbour, 2, 1);
            return;
        }
        if (doc.m_nSelectionSlot == 2) {
            doc.SelectObjectsAndRun(SelectNeighboredPLPrompt, {kindPtCloud}, cmd::UncoverPLWithNeighbour, 3, 1,
                                    &doc.m_Selection2);
            return;
        }
        if (doc.m_nSelectionSlot == 3)
            RunUncover(doc, dynamic_cast<CObjPtCloud*>(First(doc.m_Selection3)));
    });
    CORVADispatcher::Register(cmd::UncoverPL, [](CORVADoc& doc) {
        if (doc.m_nSelectionSlot == 1) {
            doc.SelectObjectsAndRun(SelectHiddenPLPrompt, {kindPtCloud}, cmd::UncoverPL, 2, 1);
            return;
        }
        if (doc.m_nSelectionSlot == 2)
            RunUncover(doc, nullptr);
    });
}

}   // namespace orvena::restorations
