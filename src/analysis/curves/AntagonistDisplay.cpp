/*
 * Steps the antagonist through a cycle of five display states, keeping the state in the caller's
 * counter between calls.
 */
#include "analysis/curves/AntagonistDisplay.h"

#include "objects/CORVAObject.h"

namespace orvena::analysis {

void CycleAntagonistDisplay(CORVAObject& antagonist, int32_t& counter)
{
    // Indexed by the counter itself; entry 0 is a filler, because state 0 hides the object.
    static constexpr float kTransparency[4] = {0.0f, 0.75f, 0.5f, 0.25f};
    counter = ((counter < 0 ? 0 : counter) + 1) % 5;
    switch (counter) {
    case 0:
        antagonist.SetVisible(0);
        break;
    case 4:
        antagonist.SetVisible(1);
        antagonist.SetDisplayMode(kAntagonistShadedMode);
        break;
    default:
        antagonist.SetVisible(1);
        antagonist.m_fTransparency = kTransparency[counter];
        antagonist.SetDisplayMode(kAntagonistTransparentMode);
        break;
    }
}

}   // namespace orvena::analysis
