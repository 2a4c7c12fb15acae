/*
 * Exercises the plain point types and the base object that gives its users shared services. A new
 * CORVABase takes its document, view and app pointers from the process-wide object behind
 * GetAfxObject, so a scoped override affects objects built while it is alive. Its math core is its
 * own.
 */
#include "core/CORVABase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"

namespace {

TEST(CORVAPt, DefaultsAndColourChannels)
{
    std::vector<CORVAPt> pts(5);
    for (const auto& p : pts) {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.ny, 0.0f);
        EXPECT_EQ(p.colour, 0x00D0D0C0u);
        EXPECT_EQ(p.tag, 0);
    }
    // The default 0x00D0D0C0 has C0 in its lowest byte, so blue must be read from there.
    EXPECT_EQ(CORVAPt::Red(pts[0].colour), 0xD0);
    EXPECT_EQ(CORVAPt::Green(pts[0].colour), 0xD0);
    EXPECT_EQ(CORVAPt::Blue(pts[0].colour), 0xC0);

    CORVAPt a;
    a.x = 1;
    a.nz = 1;
    a.colour = 0x123456;
    a.tag = -1;
    CORVAPt b = a;
    float x, y, z;
    b.GetCoords(x, y, z);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(b.nz, 1.0f);
    EXPECT_EQ(b.colour, 0x123456u);
    EXPECT_EQ(b.tag, -1);
}

TEST(CORVAPoint, CoordinateAccess)
{
    auto p = std::make_unique<CORVAPoint>();
    float x, y, z;
    p->GetCoords(x, y, z);
    EXPECT_EQ(x, 0.0f);
    p->SetCoords(1, 2, 3);
    p->GetCoords(x, y, z);
    EXPECT_EQ(y, 2.0f);
    CORVAPoint q(4, 5, 6);
    EXPECT_EQ(q.z, 6.0f);
}

TEST(CORVABase, SharesServicesAndOwnsMathCore)
{
    CORVABase a;
    auto b = std::make_unique<CORVABase>();
    EXPECT_EQ(a.m_pDoc, b->m_pDoc);
    EXPECT_EQ(a.m_pView, b->m_pView);
    EXPECT_EQ(a.m_pApp, b->m_pApp);
    EXPECT_EQ(a.m_pMonitor, b->m_pMonitor);
    EXPECT_EQ(a.m_pMonitor, GetMonitor());
    EXPECT_NE(a.m_pApp, nullptr);
    // The pointer must aim at the object's own member. A memberwise copy would leave it pointing
    // into the source, which dangles once b is reset below.
    EXPECT_EQ(a.m_pMathCore, &a.m_MathCore);

    // A copy outlives its source and still computes through its own core.
    auto copy = std::make_unique<CORVABase>(*b);
    b.reset();
    EXPECT_EQ(copy->m_pMathCore, &copy->m_MathCore);
    EXPECT_EQ(copy->m_pMonitor, a.m_pMonitor);

    CORVABase assigned;
    assigned = *copy;
    EXPECT_EQ(assigned.m_pMathCore, &assigned.m_MathCore);
}

TEST(CORVAAfxObject, CapturedOnceAndOverridable)
{
    CORVAAfxObject* first = GetAfxObject();
    EXPECT_EQ(first, GetAfxObject());
    EXPECT_EQ(first->m_pApp, CORVAApp::GetCurrent());

    // Made-up addresses will do here because they are only compared, not dereferenced.
    auto* fakeDoc = reinterpret_cast<CORVADoc*>(0x1000);
    auto* fakeView = reinterpret_cast<CORVAView*>(0x2000);
    {
        // The null third argument leaves the app alone, so b still gets the captured one.
        CORVAAfxObject::ScopedOverride scope(fakeDoc, fakeView, nullptr);
        CORVABase b;
        EXPECT_EQ(b.m_pDoc, fakeDoc);
        EXPECT_EQ(b.m_pView, fakeView);
        EXPECT_EQ(b.m_pApp, first->m_pApp);
    }
    // Leaving the scope undoes the override, so a new object sees null again.
    CORVABase after;
    EXPECT_EQ(after.m_pDoc, nullptr);
    EXPECT_EQ(after.m_pView, nullptr);
}

}   // namespace
