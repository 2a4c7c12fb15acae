/*
 * Binds two smoothing commands and the front-direction command to the dispatcher. Both smoothing
 * commands go through Smooth, which passes on the whole primary selection and, for the copings,
 * either the second selection or null.
 */
#include "restorations/crownbridge/CrownSmoothCommands.h"

#include <vector>

#include "restorations/crownbridge/CTovak_SmoothShape.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "restorations/crownbridge/CrownBridgeCases.h"

namespace orvena::restorations {

namespace {

using orvena::document::CaseEnd;
using orvena::document::LeaveOut;

// Null copings means that no coping was asked for, which SmoothShapes can tell apart from a
// pointer to an empty selection.
CaseEnd Smooth(CORVADoc& doc, const std::vector<CORVAObject*>* copings)
{
    CTovak_SmoothShape smoother;
    smoother.m_pDoc = &doc;
    smoother.SmoothShapes(doc.m_Selection1, copings);
    return CaseEnd::Leave;
}

}   // namespace

void RegisterCrownSmoothCommands()
{
    // "Select Offset Coping" lets the user pick any number of meshes besides
    // the shape; SmoothShapes then does nothing unless exactly one was picked.
    const auto withCoping = RequestRecord(cmd::CrownSmoothWithCoping, CrownTable,
                                          {Request(1, "Select Offset Coping", {kindTriMesh}, 0, LeaveOut::Primary)},
                                          "CTovak_SmoothShape::SmoothShapes");
    // The request at stage 1 fills m_Selection2, whose address is taken when the handler runs,
    // from the document passed in.
    BindStaged(withCoping, [](CORVADoc& doc) { return Smooth(doc, &doc.m_Selection2); });

    auto alone = orvena::document::CallRecord(cmd::CrownSmooth, CrownTable, "CTovak_SmoothShape::SmoothShapes");
    CORVADispatcher::Bind(std::move(alone), [](CORVADoc& doc) { return Smooth(doc, nullptr); });

    BindSelectionCall<CTovak_Tools>(cmd::CrownFrontDirection, CrownTable, "CTovak_Tools::CalculateFrontDirection",
                                    &CTovak_Tools::CalculateFrontDirection);
}

}   // namespace orvena::restorations
