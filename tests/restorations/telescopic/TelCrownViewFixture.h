#pragma once
// The crown wizard in the views: a camera looking down onto the stump's
// surroundings, and a wizard started without a margin line (its zones fail),
// whose members the tests set one by one.

#include <cmath>
#include <string>

#include "TelCrownWizardFixture.h"
#include "objects/document/CORVAView.h"

namespace orvena::test::telcrown_wizard {

inline constexpr int kWidth = 400, kHeight = 400;
inline constexpr float kHalf = 10.0f;

// The client point over a world point of the camera LookDownZ(0, 0, kHalf).
inline void ClientOf(const CORVAPt& p, int& x, int& y)
{
    x = static_cast<int>(std::lround((p.x / kHalf + 1.0) * 0.5 * kWidth));
    y = static_cast<int>(std::lround((1.0 - p.y / kHalf) * 0.5 * kHeight));
}

// A wizard without a margin line (the zones fail), driven member by member.
class ViewTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        BeforeCreate();
        ASSERT_NE(OpenWithoutZones(), nullptr);
        td.views.Main().LookDownZ(0.0f, 0.0f, kHalf, kWidth, kHeight);
    }

    // What the document holds before the wizard starts, beside the model.
    virtual void BeforeCreate() {}

    template <class T>
    T* AddStandIn(const std::string& name, T* object = nullptr)
    {
        if (!object)
            object = new T;
        td.doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        return object;
    }
};

}   // namespace orvena::test::telcrown_wizard
