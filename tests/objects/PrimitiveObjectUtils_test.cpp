#include "objects/PrimitiveObjectUtils.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAFile.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjBox.h"
#include "objects/CObjCircle.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjSphere.h"

namespace {

namespace prim = orvena::objects;

// A numeric locale with a decimal comma: an installed one, or one compiled
// into a private folder for the test. Null when neither works.
class CommaLocale {
public:
    CommaLocale()
    {
        m_locale = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        if (m_locale)
            return;
        m_folder = std::filesystem::temp_directory_path() / ("orvena_locale_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + (m_folder / "de_DE.UTF-8").string() +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        const char* previous = std::getenv("LOCPATH");
        m_hadLocPath = previous != nullptr;
        if (previous)
            m_previousLocPath = previous;
        setenv("LOCPATH", m_folder.c_str(), 1);
        m_locale = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    }
    ~CommaLocale()
    {
        if (m_locale)
            freelocale(m_locale);
        if (!m_folder.empty()) {
            if (m_hadLocPath)
                setenv("LOCPATH", m_previousLocPath.c_str(), 1);
            else
                unsetenv("LOCPATH");
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    locale_t Get() const { return m_locale; }

private:
    locale_t m_locale = static_cast<locale_t>(nullptr);
    std::filesystem::path m_folder;
    bool m_hadLocPath = false;
    std::string m_previousLocPath;
};

TEST(PrimitiveObjectUtils, InformationTextsUseAPointWhateverTheLocale)
{
    std::vector<std::unique_ptr<CORVAObject>> objects;
    auto sphere = std::make_unique<CObjSphere>(0);
    sphere->SetRadius(1.5f);
    objects.push_back(std::move(sphere));
    auto box = std::make_unique<CObjBox>(0);
    box->SetAngles(0.25f, 0, 0);
    objects.push_back(std::move(box));
    auto line = std::make_unique<CObjLine>(0);
    line->SetEndPoint(0.5f, 0, 0);
    objects.push_back(std::move(line));
    objects.push_back(std::make_unique<CObjPlane>(0));
    std::vector<std::string> expected;
    for (auto& o : objects) {
        std::string text;
        o->GetInfo(text);
        expected.push_back(text);
        EXPECT_EQ(text.find(','), std::string::npos) << text;
    }

    CommaLocale comma;
    if (!comma.Get())
        GTEST_SKIP() << "no locale with a decimal comma can be had here";
    const locale_t previous = uselocale(comma.Get());
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    std::vector<std::string> texts;
    for (auto& o : objects) {
        std::string text;
        o->GetInfo(text);
        texts.push_back(text);
    }
    const std::string formatted = prim::StrPrintfC("%8.3f", 2.25);
    uselocale(previous);
    EXPECT_STREQ(probe, "1,5");   // the locale is in force
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(formatted, "   2.250");
}

TEST(PrimitiveObjectUtils, FrameRowsAndTwist)
{
    float u[3], v[3], w[3];
    const float none[3] = {0, 0, 0};
    prim::GetFrameRows(none, u, v, w);   // no direction: the world axes
    EXPECT_EQ(u[0], 1.0f);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_EQ(w[2], 1.0f);
    const float down[3] = {0, 0, -2};
    prim::GetFrameRows(down, u, v, w);
    EXPECT_EQ(u[0], 1.0f);
    EXPECT_EQ(v[1], -1.0f);
    EXPECT_EQ(w[2], -1.0f);

    // A turn about the direction itself twists the frame by its angle.
    CORVAQTrafo t;
    t.SetRotationAboutAxis(0, 0, 0, 0, 0, 1, 0.4);
    const float up[3] = {0, 0, 1};
    EXPECT_NEAR(prim::FrameTwistAngle(t, up), 0.4f, 1e-6f);
    float p[3] = {1, 0, 0};
    t.m_dTz = 2;
    prim::TransformPointByTrafo(t, p);
    EXPECT_NEAR(p[0], std::cos(0.4f), 1e-6f);
    EXPECT_NEAR(p[1], std::sin(0.4f), 1e-6f);
    EXPECT_NEAR(p[2], 2.0f, 1e-6f);
    float n[3] = {1, 0, 0};
    prim::RotateVectorByTrafo(t, n);
    EXPECT_NEAR(n[2], 0.0f, 1e-6f);
}

}   // namespace

namespace {

// The shared tail of the exact picks: which crossing is taken and what is written.
TEST(PrimitiveObjectUtils, NearerCrossingAndCrossingAtAParameter)
{
    const float S[3] = {0, 0, 0};
    struct Case {
        int crossings;
        float first[3], second[3];
        float expected;
        float hit[3];
    };
    const Case cases[] = {
        {2, {1, 0, 0}, {2, 0, 0}, 1.0f, {1, 0, 0}},   {2, {0, 4, 0}, {0, 0, 2}, 2.0f, {0, 0, 2}},
        {2, {3, 0, 0}, {-3, 0, 0}, 3.0f, {-3, 0, 0}},   // a tie takes the second
        {1, {5, 0, 0}, {1, 0, 0}, 5.0f, {5, 0, 0}},     // one crossing: the second is not read
        {0, {1, 0, 0}, {1, 0, 0}, -1.0f, {9, 9, 9}},    // none: hit point untouched
    };
    for (const Case& c : cases) {
        float hit[3] = {9, 9, 9};
        EXPECT_EQ(prim::TakeNearerCrossing(S, c.crossings, c.first, c.second, hit), c.expected);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(hit[k], c.hit[k]) << c.crossings << " crossings, coordinate " << k;
    }
    EXPECT_EQ(prim::TakeNearerCrossing(S, 2, cases[0].first, cases[0].second, nullptr), 1.0f);

    const float origin[3] = {1, 1, 1};
    const float D[3] = {0, 1, 0};
    float hit[3];
    EXPECT_FLOAT_EQ(prim::TakeCrossingAt(origin, D, -2.5, hit), 2.5f);
    EXPECT_EQ(hit[0], 1.0f);
    EXPECT_EQ(hit[1], -1.5f);
    EXPECT_EQ(hit[2], 1.0f);
}

TEST(PrimitiveObjectUtils, FloatFieldsReadAllOrNothing)
{
    float a[3] = {1, 2, 3}, b = 4;
    CORVAFile out = CORVAFile::MemoryWriter();
    prim::WriteFloatFields(out, {{a, 3}, {&b, 1}});
    const std::vector<uint8_t> bytes = out.MemoryBuffer();
    ASSERT_EQ(bytes.size(), 16u);

    float c[3] = {0, 0, 0}, d = 0;
    CORVAFile in = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(prim::ReadFloatFields(in, {{c, 3}, {&d, 1}}));
    EXPECT_EQ(c[2], 3.0f);
    EXPECT_EQ(d, 4.0f);

    // One byte short: neither field is touched.
    float e[3] = {7, 7, 7}, f = 7;
    CORVAFile shortFile = CORVAFile::FromMemory(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    EXPECT_FALSE(prim::ReadFloatFields(shortFile, {{e, 3}, {&f, 1}}));
    EXPECT_EQ(e[0], 7.0f);
    EXPECT_EQ(f, 7.0f);
}

TEST(PrimitiveObjectUtils, BoxOfPointsWidensFlatAxes)
{
    CObjSphere holder(0);
    const float points[3][3] = {{1, -2, 5}, {-1, 4, 5}, {0, 0, 5}};
    prim::SetBoundingBoxOfPoints(holder, points, 3);
    float b[6];
    holder.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], -1.0f);
    EXPECT_EQ(b[1], 1.0f);
    EXPECT_EQ(b[2], -2.0f);
    EXPECT_EQ(b[3], 4.0f);
    EXPECT_FLOAT_EQ(b[4], 4.99f);   // flat: widened by 0.01 each way
    EXPECT_FLOAT_EQ(b[5], 5.01f);
}

}   // namespace
