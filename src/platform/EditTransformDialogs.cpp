#include "platform/EditTransformDialogs.h"

#include "platform/AskThroughModel.h"

namespace orvena::platform {

DialogModel MakeModel(const ShrinkStretchRequest& r)
{
    DialogModel m(dlg::ShrinkStretchTemplate, "Scale");
    m.AddFloat(dlg::ShrinkStretchFactorX, "X:", r.factor[0]);
    m.AddFloat(dlg::ShrinkStretchFactorY, "Y:", r.factor[1]);
    m.AddFloat(dlg::ShrinkStretchFactorZ, "Z:", r.factor[2]);
    m.AddBool(dlg::ShrinkStretchKeepOldData, "Keep old data", r.keepOldData != 0);
    return m;
}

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

void ReadModel(const DialogModel& m, ShrinkStretchRequest& r)
{
    r.factor[0] = static_cast<float>(m.GetFloat(dlg::ShrinkStretchFactorX));
    r.factor[1] = static_cast<float>(m.GetFloat(dlg::ShrinkStretchFactorY));
    r.factor[2] = static_cast<float>(m.GetFloat(dlg::ShrinkStretchFactorZ));
    r.keepOldData = m.GetBool(dlg::ShrinkStretchKeepOldData) ? 1 : 0;
}

void ReadModel(const DialogModel& m, AddNoiseRequest& r)
{
    r.keepOldData = m.GetBool(dlg::AddNoiseKeepOldData) ? 1 : 0;
    r.axis[0] = m.GetBool(dlg::AddNoiseX) ? 1 : 0;
    r.axis[1] = m.GetBool(dlg::AddNoiseY) ? 1 : 0;
    r.axis[2] = m.GetBool(dlg::AddNoiseZ) ? 1 : 0;
    r.distance = static_cast<float>(m.GetFloat(dlg::AddNoiseDistance));
}

bool AskShrinkStretch(ShrinkStretchRequest& r) { return AskThroughModel(r); }
bool AskAddNoise(AddNoiseRequest& r) { return AskThroughModel(r); }

}   // namespace orvena::platform
