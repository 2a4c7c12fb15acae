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

using Handler = void (*)(CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping);

CORVAObject* First(const std::vector<CORVAObject*>& selection) { return selection.empty() ? nullptr : selection[0]; }
CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& selection)
{
    return dynamic_cast<CObjTriMesh*>(First(selection));
}
CObjPtCloud* FirstCloud(const std::vector<CORVAObject*>& selection)
{
    return dynamic_cast<CObjPtCloud*>(First(selection));
}

// One reduction method of CTovak_Main on the shape and the coping.
template <void (CTovak_Main::*Method)(CObjTriMesh*, CObjTriMesh*)>
void RunMain(CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping)
{
    CTovak_Main main;
    main.m_pDoc = &doc;
    (main.*Method)(shape, coping);
}

void ShowWallThickness(CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping)
{
    CTovak_OffsetTable table;
    table.m_pDoc = &doc;
    table.ShowWallThickness(shape, coping);
}

template <int SectorFlag>
void ShowFullReduction(CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping)
{
    CTovak_OffsetTable table;
    table.m_pDoc = &doc;
    table.ShowFullReductionOffsets(shape, coping, SectorFlag);
}

void ShowPartialReduction(CORVADoc& doc, CObjTriMesh* shape, CObjTriMesh* coping, CObjPtCloud* curve)
{
    CTovak_OffsetTable table;
    table.m_pDoc = &doc;
    table.ShowOffsetTable(shape, coping, curve);
}

// Stage 1 asks for the offset coping (one mesh, the shape left out); stage
// 2 runs the handler with it.
void RegisterWithCoping(int commandId, Handler handler, bool redraw)
{
    CORVADispatcher::Register(
        commandId,
        [commandId, handler](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(SelectOffsetCopingPrompt, {kindTriMesh}, commandId, 2, 1, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2)
                handler(doc, FirstMesh(doc.m_Selection1), FirstMesh(doc.m_Selection2));
        },
        redraw);
}

// The shape alone, no coping.
void RegisterWithoutCoping(int commandId, Handler handler, bool redraw)
{
    CORVADispatcher::Register(
        commandId, [handler](CORVADoc& doc) { handler(doc, FirstMesh(doc.m_Selection1), nullptr); }, redraw);
}

// The transition curve (one cloud, nothing left out) asked at the stage
// before the last; the last runs the table.
void RegisterWithCurve(int commandId, bool withCoping)
{
    CORVADispatcher::Register(
        commandId,
        [commandId, withCoping](CORVADoc& doc) {
            const int curveStage = withCoping ? 2 : 1;
            if (withCoping && doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(SelectOffsetCopingPrompt, {kindTriMesh}, commandId, 2, 1, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == curveStage) {
                doc.SelectObjectsAndRun(SelectTransitionCurvePrompt, {kindPtCloud}, commandId, curveStage + 1, 1);
                return;
            }
            if (doc.m_nSelectionSlot != curveStage + 1)
                return;
            if (withCoping)
                ShowPartialReduction(doc, FirstMesh(doc.m_Selection1), FirstMesh(doc.m_Selection2),
                                     FirstCloud(doc.m_Selection3));
            else
                ShowPartialReduction(doc, FirstMesh(doc.m_Selection1), nullptr, FirstCloud(doc.m_Selection2));
        },
        false);
}

}   // namespace

void RegisterCopingCommands()
{
    CORVADispatcher::Register(cmd::ExportShape, [](CORVADoc& doc) {
        CTovak_Main main;
        main.m_pDoc = &doc;
        main.ExportShapes(doc.m_Selection1);
    });
    // The reductions end with the view update.
    RegisterWithCoping(cmd::FullyReducedCoping, RunMain<&CTovak_Main::ReducedCoping>, true);
    RegisterWithCoping(cmd::CheckAnatomicCoping, RunMain<&CTovak_Main::CheckAnatomic>, true);
    RegisterWithCoping(cmd::PartlyReducedCopingFront, RunMain<&CTovak_Main::ReduceFront>, true);
    RegisterWithCoping(cmd::PartlyReducedCopingMolar, RunMain<&CTovak_Main::ReduceMolar>, true);
    RegisterWithoutCoping(cmd::FullyReducedCopingPontic, RunMain<&CTovak_Main::ReducedCoping>, true);
    RegisterWithoutCoping(cmd::PartlyReducedCopingPonticFront, RunMain<&CTovak_Main::ReduceFront>, true);
    RegisterWithoutCoping(cmd::PartlyReducedCopingPonticMolar, RunMain<&CTovak_Main::ReduceMolar>, true);
    // The offset tables open their display themselves: no view update.
    RegisterWithCoping(cmd::CheckAnatomicCopingTable, ShowWallThickness, false);
    RegisterWithCoping(cmd::FullyReducedCopingTable, ShowFullReduction<0>, false);
    RegisterWithoutCoping(cmd::FullyReducedCopingTablePontic, ShowFullReduction<0>, false);
    RegisterWithoutCoping(cmd::FindFullyReducingAreas, ShowFullReduction<1>, false);
    RegisterWithCurve(cmd::PartlyReducedCopingTable, true);
    RegisterWithCurve(cmd::PartlyReducedCopingTablePontic, false);
}

}   // namespace orvena::restorations
