#include "restorations/crownbridge/NoiseFilterCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_NoiseFilter.h"

namespace orvena::restorations {

void RegisterNoiseFilterCommands()
{
    CORVADispatcher::Register(cmd::CrownRemoveOutliers, [](CORVADoc& doc) {
        CTovak_NoiseFilter filter;
        filter.m_pDoc = &doc;
        filter.RemoveOutliers(doc.m_Selection1);
    });
    CORVADispatcher::Register(cmd::CrownSmoothLaplace, [](CORVADoc& doc) {
        CTovak_NoiseFilter filter;
        filter.m_pDoc = &doc;
        filter.Smoothing(doc.m_Selection1);
    });
}

}   // namespace orvena::restorations
