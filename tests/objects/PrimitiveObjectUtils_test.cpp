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
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (m_folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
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

}  // namespace
