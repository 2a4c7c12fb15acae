/*
 * Checks that a reason given as a printf-style format is translated before its arguments are
 * filled in, and that English is used when a translation's placeholders differ in number, order or
 * kind. The first test makes a small application with its own catalogue the current one for this;
 * the second checks the placeholder listing directly.
 */
#include "document/ReasonText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::document::FormatConversions;
using orvena::document::Reason;
using orvena::document::ReasonText;

// An application whose catalogue holds the given entries of the reasons'
// context.
class CatalogueApp : public CORVAApp {
public:
    std::string TranslateText(const char* context, const char* englishText) const override
    {
        const auto it = entries.find(englishText);
        if (std::string(context) != orvena::document::ReasonContext || it == entries.end())
            return englishText;
        return it->second;
    }
    std::map<std::string, std::string> entries;
};

TEST(ReasonText, TheTranslatedFormatTakesTheArgumentsUnlessItsPlaceholdersDiffer)
{
    orvena::platform::testing::TestServices services;
    CatalogueApp app;
    CORVAApp::SetCurrent(&app);
    app.entries = {
        {"Cannot open %s", "%s kann nicht geöffnet werden"},
        {"Scan \"%s\" has the size %d x %d", "Scan \"%s\" hat die Größe %d x %d"},
        // Faulty entries: a placeholder lost, two swapped, one of another kind.
        {"%d values for %d points", "%d Werte"},
        {"Line %llu: %s", "%s in Zeile %llu"},
        {"Point %zu is not a finite position", "Punkt %s ist keine endliche Position"},
        {"mesh", "Netz"},
    };
    // The percent sign inside the argument has to survive, so an argument must not be read as a
    // format again.
    EXPECT_EQ(Reason("Cannot open %s", "/a/100%.stl"), "/a/100%.stl kann nicht geöffnet werden");
    EXPECT_EQ(Reason("Scan \"%s\" has the size %d x %d", "top", 3, -2), "Scan \"top\" hat die Größe 3 x -2");
    EXPECT_EQ(Reason("%d values for %d points", 4, 5), "4 values for 5 points");
    // Filling in the swapped entry would read the number as a string pointer.
    EXPECT_EQ(Reason("Line %llu: %s", 7ull, "x"), "Line 7: x");
    EXPECT_EQ(Reason("Point %zu is not a finite position", size_t{3}), "Point 3 is not a finite position");
    EXPECT_EQ(Reason("The file is empty"), "The file is empty");   // no entry: English
    EXPECT_EQ(ReasonText("mesh"), "Netz");
    // The application is a local object, so the current pointer must be cleared before it goes out
    // of scope.
    CORVAApp::SetCurrent(nullptr);
    // Headless: the English text.
    EXPECT_EQ(Reason("Cannot open %s", "/x"), "Cannot open /x");
}

TEST(ReasonText, FormatConversionsListThePlaceholdersInOrder)
{
    // "%%" takes no argument and is not listed, while the unfinished "%ll" is listed as it stands.
    const struct {
        const char* format;
        std::vector<std::string> conversions;
    } cases[] = {
        {"plain", {}},
        {"100%% of %d", {"%d"}},
        {"Line %llu: %s", {"%llu", "%s"}},
        {"%-8.3f|%05zu|%lld", {"%-8.3f", "%05zu", "%lld"}},
        {"cut %ll", {"%ll"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatConversions(c.format), c.conversions) << c.format;
}

}   // namespace
