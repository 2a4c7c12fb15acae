/*
 * Turns the noise and flip requests into dialog models and copies the answers back. MakeModel and
 * ReadModel form a pair per request and must name the same control ids, because reading an id that
 * was never added throws. The Ask functions hand the request to AskThroughModel, which works
 * through that pair.
 */
#include "platform/EditTransformDialogs.h"

#include "platform/AskThroughModel.h"

namespace orvena::platform {

// Integer flags become booleans here, so a nonzero value such as 2 shows as checked and comes back
// as 1.
DialogModel MakeModel(const AddNoiseRequest& r)
{
    DialogModel m(dlg::AddNoiseTemplate, "Add Noise");
    m.AddBool(dlg::AddNoiseKeepOldData, "Keep old data", r.keepOldData != 0);
    m.AddBool(dlg::AddNoiseX, "X", r.axis[0] != 0);
    m.AddBool(dlg::AddNoiseY, "Y", r.axis[1] != 0);
    m.AddBool(dlg::AddNoiseZ, "Z", r.axis[2] != 0);
    m.AddFloat(dlg::AddNoiseDistance, "Distance:", r.distance);
    return m;
}

void ReadModel(const DialogModel& m, AddNoiseRequest& r)
{
    r.keepOldData = m.GetBool(dlg::AddNoiseKeepOldData) ? 1 : 0;
    r.axis[0] = m.GetBool(dlg::AddNoiseX) ? 1 : 0;
    r.axis[1] = m.GetBool(dlg::AddNoiseY) ? 1 : 0;
    r.axis[2] = m.GetBool(dlg::AddNoiseZ) ? 1 : 0;
    // The model holds a double, so the distance is narrowed to the request's float.
    r.distance = static_cast<float>(m.GetFloat(dlg::AddNoiseDistance));
}

DialogModel MakeModel(const FlipCoordsRequest& r)
{
    DialogModel m(dlg::FlipCoordsTemplate, "Flip");
    m.AddBool(dlg::FlipCoordsX, "X", r.flip[0] != 0);
    m.AddBool(dlg::FlipCoordsY, "Y", r.flip[1] != 0);
    m.AddBool(dlg::FlipCoordsZ, "Z", r.flip[2] != 0);
    // Flip and noise use the same number for this id, which is no clash because ids need to be
    // unique only within one model.
    m.AddBool(dlg::FlipCoordsKeepOldData, "Keep old data", r.keepOldData != 0);
    return m;
}

void ReadModel(const DialogModel& m, FlipCoordsRequest& r)
{
    r.flip[0] = m.GetBool(dlg::FlipCoordsX) ? 1 : 0;
    r.flip[1] = m.GetBool(dlg::FlipCoordsY) ? 1 : 0;
    r.flip[2] = m.GetBool(dlg::FlipCoordsZ) ? 1 : 0;
    r.keepOldData = m.GetBool(dlg::FlipCoordsKeepOldData) ? 1 : 0;
}

bool AskAddNoise(AddNoiseRequest& r) { return AskThroughModel(r); }
bool AskFlipCoords(FlipCoordsRequest& r) { return AskThroughModel(r); }

}   // namespace orvena::platform
