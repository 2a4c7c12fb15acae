#include "restorations/crownbridge/ShapingCommands.h"

#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CrownBridgeCases.h"

namespace orvena::restorations {

using orvena::document::CaseEnd;
using orvena::document::LeaveOut;

void RegisterShapingCommands()
{
    // The border clouds may be any clouds: the i-th mesh is paired with the
    // i-th border chosen.
    const auto record = RequestRecord(cmd::BuildShape, CrownTable,
                                      {Request(1, "Select Shape Border", {kindPtCloud}, 0, LeaveOut::None)},
                                      "CTovak_Shaping::BuildShapes");
    BindStaged(record, [](CORVADoc& doc) {
        CTovak_Shaping shaping;
        shaping.m_pDoc = &doc;
        shaping.BuildShapes(doc.m_Selection1, doc.m_Selection2);
        return CaseEnd::Leave;
    });
}

}   // namespace orvena::restorations
