/*
 * Binds one mesh repair command and two variants of UncoverPL to the dispatcher. The variants
 * share RunUncover and differ in whether a second request fills m_Selection3 with a neighbouring
 * line. Without that request the tool gets a null neighbour.
 */
#include "restorations/crownbridge/UncoverCommands.h"

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CrownBridgeCases.h"

namespace orvena::restorations {

namespace {

using orvena::document::CaseEnd;
using orvena::document::LeaveOut;

CaseEnd RunUncover(CORVADoc& doc, CObjPtCloud* neighbour)
{
    CTovak_GlueTool tool;
    tool.m_pDoc = &doc;
    // The typed pointers come from the first object of each selection: the mesh from the primary
    // one, the hidden line from request 1.
    tool.UncoverPL(FirstAs<CObjTriMesh>(doc.m_Selection1), FirstAs<CObjPtCloud>(doc.m_Selection2), neighbour);
    return CaseEnd::Leave;
}

}   // namespace

void RegisterUncoverCommands()
{
    BindSelectionCall<CTovak_GlueTool>(cmd::RepairIntersections, GlueTable, "CTovak_GlueTool::RepairMesh",
                                       &CTovak_GlueTool::RepairMesh);
    // Both requests ask for point clouds, so the primary mesh is never
    // offered; the neighbouring line's request leaves out the hidden line.
    const auto withNeighbour =
        RequestRecord(cmd::UncoverPLWithNeighbour, GlueTable,
                      {Request(1, SelectHiddenPLPrompt, {kindPtCloud}, 1, LeaveOut::None),
                       Request(2, SelectNeighboredPLPrompt, {kindPtCloud}, 1, LeaveOut::Secondary)},
                      "CTovak_GlueTool::UncoverPL");
    // The neighbour is looked up inside the lambda, since m_Selection3 is filled only once request
    // 2 is answered.
    BindStaged(withNeighbour, [](CORVADoc& doc) { return RunUncover(doc, FirstAs<CObjPtCloud>(doc.m_Selection3)); });
    const auto alone = RequestRecord(cmd::UncoverPL, GlueTable,
                                     {Request(1, SelectHiddenPLPrompt, {kindPtCloud}, 1, LeaveOut::None)},
                                     "CTovak_GlueTool::UncoverPL");
    // Passes null rather than reading m_Selection3, which this command never requests.
    BindStaged(alone, [](CORVADoc& doc) { return RunUncover(doc, nullptr); });
}

}   // namespace orvena::restorations
