#include "core/CSharedData.h"

SharedTrackPart::SharedTrackPart() { ResetTrackPartLinks(*this); }

SharedTrackPart& ResetTrackPartLinks(SharedTrackPart& part)
{
    part.pre = -1;
    part.post = -1;
    part.pt = -1;
    part.seg = -1;
    return part;
}
