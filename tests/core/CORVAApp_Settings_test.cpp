#include <gtest/gtest.h>

#include "core/CORVAApp.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::testing::TestServices;

TEST(CORVAAppSettings, DefaultsWithoutStoredValues)
{
    TestServices services;
    CORVAApp app;
    EXPECT_EQ(app.m_fDefaultPtSize, 0.0f);
    EXPECT_EQ(app.m_nDispSampling, 1);
    EXPECT_EQ(app.m_nSTLVMode, 0);
    EXPECT_EQ(app.m_nRealTranspa, 1);
    EXPECT_FALSE(app.m_bIgnoreColors);
    EXPECT_FALSE(app.m_bIgnoreTextures);
}

TEST(CORVAAppSettings, ReadFromTheSettingsSectionAndWrittenBack)
{
    TestServices services;
    services.profile.WriteInt("Settings", "DefaultPtSize", 3);
    services.profile.WriteInt("Settings", "DispSampling", 4);
    services.profile.WriteInt("Settings", "STLVMode", 1);
    services.profile.WriteInt("Settings", "RealTranspa", 0);   // not read: 1 at start
    CORVAApp app;
    EXPECT_EQ(app.m_fDefaultPtSize, 3.0f);
    EXPECT_EQ(app.m_nDispSampling, 4);
    EXPECT_EQ(app.m_nSTLVMode, 1);
    EXPECT_EQ(app.m_nRealTranspa, 1);

    app.m_fDefaultPtSize = 5.0f;
    app.m_nRealTranspa = 0;
    app.SaveSettings();
    EXPECT_EQ(services.profile.GetInt("Settings", "DefaultPtSize", -1), 5);
    EXPECT_EQ(services.profile.GetInt("Settings", "RealTranspa", -1), 0);
}

TEST(CORVAAppSettings, SamplingStrideIsAtLeastOne)
{
    TestServices services;
    for (int stored : {0, -3}) {
        services.profile.WriteInt("Settings", "DispSampling", stored);
        CORVAApp app;
        EXPECT_EQ(app.m_nDispSampling, 1) << stored;
    }
}

}  // namespace
