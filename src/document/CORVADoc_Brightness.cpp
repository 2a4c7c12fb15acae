#include <algorithm>

#include "core/Hooks.h"
#include "document/DocumentHooks.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"

// Tags hold luminance × 1000, so that the value display reads tag / 1000 as
// the luminance in colour-byte units (0 to 255).
void CORVADoc::ShowBrightness(CObjPtCloud& cloud)
{
    for (CORVAPt& point : cloud.m_vPoints) {
        // ITU-R BT.709 luma weights in ten-thousandths: exact, so that white
        // gives 255 and not 254.99...
        const int weighted = 2126 * CORVAPt::Red(point.colour) + 7152 * CORVAPt::Green(point.colour) +
                             722 * CORVAPt::Blue(point.colour);
        const int whole = std::min(weighted / 10000, 255);
        point.tag = whole * 1000;
    }
    if (const auto& hook = orvena::document::GetValueDisplayHook())
        hook(*this, cloud, "Brightness");
    else
        orvena::hooks::ReportNotInstalled("Value display");
}
