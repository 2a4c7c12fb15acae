#include "restorations/crownbridge/CopingCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_Main.h"
#include "restorations/crownbridge/CTovak_OffsetTable.h"

namespace orvena::restorations {

namespace {

CORVAObject* First(const std::vector<CORVAObject*>& selection) { return selection.empty() ? nullptr : selection[0]; }
CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& selection)
{
    return dynamic_cast<CObjTriMesh*>(First(selection));
}
CObjPtCloud* FirstCloud(const std::vector<CORVAObject*>& selection)
{
    return dynamic_cast<CObjPtCloud*>(First(selection));
}

// Stage 1 asks for the offset coping (one mesh, the shape left out); true
// when the caller is at the stage that has it.
bool AskCoping(CORVADoc& doc, int commandId)
{
    if (doc.m_nSelectionSlot == 1) {
        doc.SelectObjectsAndRun(SelectOffsetCopingPrompt, {kindTriMesh}, commandId, 2, 1, &doc.m_Selection1);
        return false;
    }
    return doc.m_nSelectionSlot == 2;
}

template <class Method>
void RegisterWithCoping(int commandId, Method method, bool redraw)
{
    CORVADispatcher::Register(
        commandId,
        [commandId, method](CORVADoc& doc) {
            if (!AskCoping(doc, commandId))
                return;
            method(doc, FirstMesh(doc.m_Selection1), FirstMesh(doc.m_Selection2));
        },
        redraw);
}

}   // namespace

void RegisterCopingCommands()
{
    // The reduction commands (the view update follows).
    CORVADispatcher::Register(cmd::ExportShape, [](CORVADoc& doc) {
        CTovak_Main main;
        main.m_pDoc = &doc;
        main.ExportShapes(doc.m_Selection1);
    });
    const auto reduced = [](CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping) {
        CTovak_Main main;
        main.m_pDoc = &doc;
        main.ReducedCoping(shape, coping);
    };
    const auto check = [](CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping) {
        CTovak_Main main;
        main.m_pDoc = &doc;
        main.CheckAnatomic(shape, coping);
    };
    const auto front = [](CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping) {
        CTovak_Main main;
        main.m_pDoc = &doc;
        main.ReduceFront(shape, coping);
    };
    const auto molar = [](CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping) {
        CTovak_Main main;
        main.m_pDoc = &doc;
        main.ReduceMolar(shape, coping);
    };
    RegisterWithCoping(cmd::FullyReducedCoping, reduced, true);
    RegisterWithCoping(cmd::CheckAnatomicCoping, check, true);
    RegisterWithCoping(cmd::PartlyReducedCopingFront, front, true);
    RegisterWithCoping(cmd::PartlyReducedCopingMolar, molar, true);
    CORVADispatcher::Register(cmd::FullyReducedCopingPontic,
                              [reduced](CORVADoc& doc) { reduced(doc, FirstMesh(doc.m_Selection1), nullptr); });
    CORVADispatcher::Register(cmd::PartlyReducedCopingPonticFront,
                              [front](CORVADoc& doc) { front(doc, FirstMesh(doc.m_Selection1), nullptr); });
    CORVADispatcher::Register(cmd::PartlyReducedCopingPonticMolar,
                              [molar](CORVADoc& doc) { molar(doc, FirstMesh(doc.m_Selection1), nullptr); });

    // The offset-table commands open their display themselves: no view update.
    RegisterWithCoping(
        cmd::CheckAnatomicCopingTable,
        [](CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping) {
            CTovak_OffsetTable table;
            table.m_pDoc = &doc;
            table.ShowWallThickness(shape, coping);
        },
        false);
    RegisterWithCoping(
        cmd::FullyReducedCopingTable,
        [](CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping) {
            CTovak_OffsetTable table;
            table.m_pDoc = &doc;
            table.ShowFullReductionOffsets(shape, coping, 0);
        },
        false);
    CORVADispatcher::Register(
        cmd::FullyReducedCopingTablePontic,
        [](CORVADoc& doc) {
            CTovak_OffsetTable table;
            table.m_pDoc = &doc;
            table.ShowFullReductionOffsets(FirstMesh(doc.m_Selection1), nullptr, 0);
        },
        false);
    CORVADispatcher::Register(
        cmd::FindFullyReducingAreas,
        [](CORVADoc& doc) {
            CTovak_OffsetTable table;
            table.m_pDoc = &doc;
            table.ShowFullReductionOffsets(FirstMesh(doc.m_Selection1), nullptr, 1);
        },
        false);
    // 33377 asks twice: the coping at stage 1, the curve (one cloud, nothing
    // left out) at stage 2, and runs at stage 3.
    CORVADispatcher::Register(
        cmd::PartlyReducedCopingTable,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(SelectOffsetCopingPrompt, {kindTriMesh}, cmd::PartlyReducedCopingTable, 2, 1,
                                        &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2) {
                doc.SelectObjectsAndRun(SelectTransitionCurvePrompt, {kindPtCloud}, cmd::PartlyReducedCopingTable, 3,
                                        1);
                return;
            }
            if (doc.m_nSelectionSlot != 3)
                return;
            CTovak_OffsetTable table;
            table.m_pDoc = &doc;
            table.ShowOffsetTable(FirstMesh(doc.m_Selection1), FirstMesh(doc.m_Selection2),
                                  FirstCloud(doc.m_Selection3));
        },
        false);
    CORVADispatcher::Register(
        cmd::PartlyReducedCopingTablePontic,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(SelectTransitionCurvePrompt, {kindPtCloud}, cmd::PartlyReducedCopingTablePontic,
                                        2, 1);
                return;
            }
            if (doc.m_nSelectionSlot != 2)
                return;
            CTovak_OffsetTable table;
            table.m_pDoc = &doc;
            table.ShowOffsetTable(FirstMesh(doc.m_Selection1), nullptr, FirstCloud(doc.m_Selection2));
        },
        false);
}

}   // namespace orvena::restorations
