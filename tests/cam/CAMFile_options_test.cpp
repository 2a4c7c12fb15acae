// "CAM Options" (434) and the precision table.
#include <gtest/gtest.h>

#include "cam/CORVACAMOptionsDlg.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::DialogModel;

TEST(CAMFileOptions, PrecisionTable)
{
    struct Row {
        int precision;
        float resolution, sample;
    };
    // A higher precision means a smaller resolution and sample distance. The last two rows lie
    // outside the table and expect the caller's own values back.
    const Row rows[] = {{0, 0.15139f, 0.06f},
                        {1, 0.13139f, 0.05f},
                        {2, 0.075139f, 0.03f},
                        {3, -7.0f, -8.0f},
                        {-1, -7.0f, -8.0f}};
    for (const Row& r : rows) {
        // Set anew for every row to values the table does not contain, so an output that was left
        // alone can be told from one that was written.
        float resolution = -7.0f, sample = -8.0f;
        GetCAMPrecision(r.precision, resolution, sample);
        EXPECT_FLOAT_EQ(resolution, r.resolution) << r.precision;
        EXPECT_FLOAT_EQ(sample, r.sample) << r.precision;
    }
}

TEST(CAMFileOptions, DialogShowsThePrecisionAndReadsTheChoice)
{
    struct Case {
        int preset;
        int shown;   // selected entry, -1 none
        int choice;
        bool ok;
        int after;
    };
    const Case cases[] = {
        {2, 2, 1, true, 1},    // "High" shown, "Middle" chosen
        {0, 0, 2, false, 0},   // Cancel keeps the precision
        {1, 1, -1, true, 1},   // nothing selected keeps it
        {5, -1, 0, true, 0},   // a precision outside the list selects nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        orvena::platform::testing::TestServices services;
        // The handler stands in for the user while DoModal runs: it looks at what the dialog
        // shows, makes the choice and returns true for OK or false for Cancel. It must be
        // registered before DoModal is called.
        services.ui.ExpectDialog(CORVACAMOptionsDlg::IDD, [&](DialogModel& m) {
            EXPECT_EQ(m.Title(), "CAM Options");
            const auto& field = m.Field(CORVACAMOptionsDlg::IDC_PRECISION);
            EXPECT_EQ(field.label, "Precision:");
            EXPECT_EQ(field.choices, (std::vector<std::string>{"Low", "Middle", "High"}));
            // Checked before SetChoice, as this is the entry the dialog selected from the preset:
            // preset 5 matches none and shows -1.
            EXPECT_EQ(m.GetChoice(CORVACAMOptionsDlg::IDC_PRECISION), c.shown);
            m.SetChoice(CORVACAMOptionsDlg::IDC_PRECISION, c.choice);
            return c.ok;
        });
        CORVACAMOptionsDlg dialog;
        dialog.m_nPrecision = c.preset;
        EXPECT_EQ(dialog.DoModal(), c.ok);
        // A choice counts only together with OK: picking entry 2 and cancelling leaves 0.
        EXPECT_EQ(dialog.m_nPrecision, c.after);
        EXPECT_TRUE(services.ui.Done());
    }
    // The value behind each entry equals its position, so a selected index can serve as the
    // precision. A position past the end gives -1.
    for (int i = 0; i < CORVACAMOptionsDlg::PrecisionCount; ++i)
        EXPECT_EQ(CORVACAMOptionsDlg::ItemData(i), i);
    EXPECT_EQ(CORVACAMOptionsDlg::ItemData(3), -1);
}

}   // namespace
