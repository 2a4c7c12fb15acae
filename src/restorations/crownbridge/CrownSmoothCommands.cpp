#include "restorations/crownbridge/CrownSmoothCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_SmoothShape.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace orvena::restorations {

namespace {

// "Select Offset Coping" lets the user pick any number of meshes besides the
// shape; SmoothShapes then does nothing unless exactly one was picked.
constexpr int SeveralObjectsMode = 0;

}   // namespace

void RegisterCrownSmoothCommands()
{
    CORVADispatcher::Register(cmd::CrownSmoothWithCoping, [](CORVADoc& doc) {
        if (doc.m_nSelectionSlot == 1) {
            doc.SelectObjectsAndRun("Select Offset Coping", {kindTriMesh}, cmd::CrownSmoothWithCoping, 2,
                                    SeveralObjectsMode, &doc.m_Selection1);
            return;
        }
        if (doc.m_nSelectionSlot != 2)
            return;
        CTovak_SmoothShape smoother;
        smoother.m_pDoc = &doc;
        smoother.SmoothShapes(doc.m_Selection1, &doc.m_Selection2);
    });
    CORVADispatcher::Register(cmd::CrownSmooth, [](CORVADoc& doc) {
        CTovak_SmoothShape smoother;
        smoother.m_pDoc = &doc;
        smoother.SmoothShapes(doc.m_Selection1, nullptr);
    });
    CORVADispatcher::Register(cmd::CrownFrontDirection, [](CORVADoc& doc) {
        CTovak_Tools tools;
        tools.m_pDoc = &doc;
        tools.CalculateFrontDirection(doc.m_Selection1);
    });
}

}   // namespace orvena::restorations
