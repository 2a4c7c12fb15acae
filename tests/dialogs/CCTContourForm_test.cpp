// "Optimize Contour" through its Qt form: the presets as the form shows them,
// Keep old data on and off, and Undo.

#include "dialogs/CCTContourForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/CORVAAfxObject.h"
#include "core/NumericLocale.h"
#include "ct/contour/CCTContourDlg.h"
#include "ct/contour/CORVACTContour.h"
#include "ct/contour/ContourFixtures.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"
#include "support/MeshShapes.h"

namespace fs = std::filesystem;

namespace {

using orvena::ui::ControlName;
using D = CCTContourDlg;

// Returns null unless a child has both the object name made from the id and the type W. The test
// uses the result directly, so each id must match its control's class.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// The Qt user interface, with the file dialog answered by a path.
class FileAnsweringUi final : public orvena::platform::IUi {
public:
    explicit FileAnsweringUi(fs::path answer) : m_answer(std::move(answer)) {}
    // Records the text and still shows the real box, so that a test can check afterwards that no
    // message came up.
    orvena::platform::MsgResult Message(const std::string& text, orvena::platform::MsgButtons buttons,
                                        orvena::platform::MsgIcon icon) override
    {
        messages.push_back(text);
        return m_qt.Message(text, buttons, icon);
    }
    // Dialogs go to the real Qt interface, which is what makes the form open; only the choice of a
    // file is replaced.
    bool RunDialog(orvena::platform::DialogModel& model) override { return m_qt.RunDialog(model); }
    orvena::platform::IOutputWindow* OpenOutputWindow(orvena::platform::IOutputWindowOwner* owner) override
    {
        return m_qt.OpenOutputWindow(owner);
    }
    // Answers like a user who picked exactly one file: the list is overwritten, not added to, and
    // true stands for an accepted dialog. The title is kept for the test to compare.
    bool OpenFiles(const orvena::platform::FileDialogRequest& request, std::vector<fs::path>& paths) override
    {
        titles.push_back(request.title);
        paths = {m_answer};
        return true;
    }

    std::vector<std::string> titles;
    std::vector<std::string> messages;

private:
    orvena::platform::QtUi m_qt;
    fs::path m_answer;
};

fs::path SpherePath()
{
    // The static local writes the file on the first call only and hands the same path to later
    // callers. The lambda checks with EXPECT because it returns a value, and ASSERT is limited to
    // functions returning void.
    static const fs::path path = [] {
        const fs::path file = orvena::test::ContourTempFile("ball.rek");
        EXPECT_TRUE(orvena::test::WriteBlurredSphere(file));
        return file;
    }();
    return path;
}

// Members are built from top to bottom and destroyed in reverse. The services point to ui and the
// override points to doc, so each of these two has to be declared before its user.
struct CTContourFormTest : ::testing::Test {
    CTContourFormTest() { orvena::dialogs::RegisterCTContourForm(); }
    CObjTriMesh* AddBall()
    {
        // The mesh has radius 9.5 and the sphere in the volume radius 10, so each vertex starts
        // about 0.5 inside the contour that the optimization should find.
        auto* mesh = new CObjTriMesh(orvena::test::MakeIcosphere(3, 9.5f));
        mesh->ComputeBoundingBox();
        mesh->SetName("Ball");
        doc.AddObject(nullptr, mesh, 0);
        return mesh;
    }
    // Takes a snapshot of the object pointers in document order, so that results can be compared
    // by identity and by position.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    FileAnsweringUi ui{SpherePath()};
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(CTContourFormTest, PresetsKeepOldDataAndUndo)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // Each pass starts from an empty document; otherwise the ball that Undo brought back in
        // the first pass would be counted in the second.
        doc.m_Objects.DeleteAll();
        CObjTriMesh* ball = AddBall();
        bool seen = false;
        orvena::test::WhenFormOpens<orvena::dialogs::CCTContourForm>(
            [&](orvena::dialogs::CCTContourForm* d) {
                EXPECT_EQ(d->windowTitle(), "Optimize Contour");
                EXPECT_TRUE(Find<QRadioButton>(d, D::IDC_MAX_GRADIENT)->isChecked());
                EXPECT_FALSE(Find<QRadioButton>(d, D::IDC_LOCAL_THRESHOLD)->isChecked());
                // The texts are compared, not the numbers, so the count of decimals is fixed as
                // well: 3 must appear as "3.00", but the buffer size as a plain "20".
                const std::pair<int, const char*> presets[] = {
                    {D::IDC_NORMAL_RADIUS, "3.00"}, {D::IDC_LINE_HALF_LENGTH, "3.00"}, {D::IDC_MIN_DIST, "0.01"},
                    {D::IDC_THRESHOLD_S1, "0.01"},  {D::IDC_THRESHOLD_S2, "0.01"},     {D::IDC_THRESHOLD_S3, "0.01"},
                    {D::IDC_CALIBRATION, "1.00"},   {D::IDC_BUFFER_SIZE, "20"},
                };
                for (const auto& [id, text] : presets)
                    EXPECT_EQ(Find<QLineEdit>(d, id)->text().toStdString(), text) << id;
                EXPECT_FALSE(Find<QCheckBox>(d, D::IDC_KEEP_OLD_DATA)->isChecked());
                // Lengthens the search from 3 to 8 and switches from the gradient to the local
                // threshold, so the run uses the form's answers and not its presets.
                Find<QLineEdit>(d, D::IDC_LINE_HALF_LENGTH)->setText("8");
                Find<QLineEdit>(d, D::IDC_THRESHOLD_S2)->setText("0.5");
                Find<QRadioButton>(d, D::IDC_LOCAL_THRESHOLD)->setChecked(true);
                Find<QCheckBox>(d, D::IDC_KEEP_OLD_DATA)->setChecked(keep);
                Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            },
            &seen);
        // Opens the form and asks for the volume file within this one call, so the handler above
        // must already be registered.
        CORVACTContour().OptimizeContour({ball});
        EXPECT_TRUE(seen);
        // The list grows over both passes because ui belongs to the fixture; the last entry is the
        // one from this pass.
        EXPECT_EQ(ui.titles.back(), "Read Voxelmodel");
        EXPECT_TRUE(ui.messages.empty());
        const std::vector<CORVAObject*> after = Objects();
        // With old data kept, the ball stays first and the result follows it. Without it the
        // result takes the ball's place, so one object remains and it is not the ball.
        ASSERT_EQ(after.size(), keep ? 2u : 1u);
        EXPECT_EQ(after.front() == ball, keep);
        auto* result = dynamic_cast<CObjTriMesh*>(after.back());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetStatus(), "Optimized");
        // Measures each vertex's distance from the origin: 10 with a tolerance of 0.05, a tenth of
        // the 0.5 it had to move.
        for (const CORVAPt& p : result->m_vPoints) {
            float x, y, z;
            p.GetCoords(x, y, z);
            ASSERT_NEAR(std::sqrt(x * x + y * y + z * z), 10.0f, 0.05f);
        }
        // Undo has to bring back the very same object in both cases, by pointer. A replaced ball
        // must therefore be kept alive for Undo, not deleted and copied anew.
        doc.m_Undo.Undo();
        EXPECT_EQ(Objects(), std::vector<CORVAObject*>{ball});
    }
}

}   // namespace
