// The intraoral merge tool in the running program, with its real bar and
// message boxes: two partial scans of the synthetic jaw, the second moved by
// a rigid motion, are imported from STL files the test wrote (the file
// dialog answered by a script), placed by their features, moved away and
// brought back by three picked point pairs and a best fit, dragged through
// the view, and merged into "Intraoral Scan"; a merge that fails keeps the
// tool and its scans; Abort asks before it throws the scans away.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "platform/testing/TestDoubles.h"
#include "platform_qt/DialogBase.h"
#include "scanners/intraoral/CIOMetaDlg.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "support/IntraoralScans.h"

namespace {

using orvena::platform::MsgResult;
using Tool = CIOMetaDlg;

// The program's own message boxes and dialogs, with the open-file dialog
// answered by a script.
class ScriptedFilesUi final : public orvena::platform::IUi {
public:
    explicit ScriptedFilesUi(orvena::platform::IUi& real) : m_real(real) {}
    MsgResult Message(const std::string& text, orvena::platform::MsgButtons buttons,
                      orvena::platform::MsgIcon icon) override
    {
        return m_real.Message(text, buttons, icon);
    }
    using IUi::Message;
    std::optional<MsgResult> Ask(const std::string& text, orvena::platform::MsgButtons buttons) override
    {
        return m_real.Ask(text, buttons);
    }
    bool RunDialog(orvena::platform::DialogModel& model) override { return m_real.RunDialog(model); }
    orvena::platform::IOutputWindow* OpenOutputWindow(orvena::platform::IOutputWindowOwner* owner) override
    {
        return m_real.OpenOutputWindow(owner);
    }
    bool OpenFiles(const orvena::platform::FileDialogRequest& request,
                   std::vector<std::filesystem::path>& paths) override
    {
        return files.OpenFiles(request, paths);
    }

    orvena::platform::testing::ScriptedUi files;

private:
    orvena::platform::IUi& m_real;
};

// The merge tool whose next merge can be made to fail.
class MergeTool final : public CIOMetaDlg {
public:
    bool failNextMerge = false;

protected:
    int MergeScans(const std::vector<CObjTriMesh*>& scans, CObjTriMesh& result) override
    {
        if (failNextMerge) {
            failNextMerge = false;
            return -1;
        }
        return CIOMetaDlg::MergeScans(scans, result);
    }
};

// Answers every message box as it opens with the button for its text and
// keeps the texts.
struct BoxAnswers {
    BoxAnswers()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const std::string text = box->text().toStdString();
            texts.push_back(text);
            if (QAbstractButton* b = box->button(text == Tool::AbortQuestion ? abortAnswer : QMessageBox::Ok))
                b->click();
            else
                box->close();
        });
        timer.start(20);
    }
    QTimer timer;
    std::vector<std::string> texts;
    QMessageBox::StandardButton abortAnswer = QMessageBox::No;
};

class IntraoralMergeTool : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        scans = new orvena::test::IntraoralScanPair(orvena::test::MakeIntraoralScans());
        orvena::test::MoveSecondScanRandomly(*scans, 5u, 25.0f, 8.0f);
        folder = orvena::test::HomeFolder() / "intraoral-merge";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        CORVAExportData writer;
        ASSERT_EQ(writer.WriteBinarySTL((folder / "IO_A.stl").string(), scans->first), 0);
        ASSERT_EQ(writer.WriteBinarySTL((folder / "IO_B.stl").string(), scans->second), 0);
    }
    static void TearDownTestSuite()
    {
        delete scans;
        scans = nullptr;
        std::filesystem::remove_all(folder);
    }

    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp({}, nullptr, true, true);
        ASSERT_TRUE(running->started);
        frame = running->app->GetMainFrame();
        frame->resize(1100, 800);
        doc = running->app->GetDocument();
        widget = frame->GetMainView();
        view = widget;
        ASSERT_TRUE(orvena::test::WaitFor([&] { return widget->HasValidContext() && widget->width() > 400; }));
        running->app->m_Settings.m_IntraOral.m_nSmoothIter = 0;
        running->app->m_Settings.m_IntraOral.m_fRegSeachRadFac = 3.0f;
        orvena::platform::Services services = orvena::platform::CurrentServices();
        ui = std::make_unique<ScriptedFilesUi>(*services.ui);
        services.ui = ui.get();
        scope = std::make_unique<orvena::platform::ScopedServices>(services);
        answers = std::make_unique<BoxAnswers>();
    }
    void TearDown() override
    {
        if (Running()) {
            answers->abortAnswer = QMessageBox::Yes;
            Click("EXIT");
        }
        EXPECT_TRUE(ui->files.FileDialogsDone());
        answers.reset();
        scope.reset();
        running.reset();
        orvena::test::Settle(20);
    }

    MergeTool* Open()
    {
        auto* created = new MergeTool;
        EXPECT_TRUE(created->Create(Tool::IDD));
        created->ShowWindow();
        tool = created;
        orvena::test::Settle(50);
        return created;
    }
    bool Running() const { return tool && view->GetInteractionElement() == tool; }
    QWidget* Bar() const { return orvena::test::OpenPanel("dlg_403"); }
    QAbstractButton* Button(const char* caption) const
    {
        QWidget* bar = Bar();
        for (const Tool::ButtonInfo& info : Tool::Buttons)
            if (bar && std::string(info.caption) == caption)
                return bar->findChild<QAbstractButton*>(orvena::ui::ControlName(info.id));
        return nullptr;
    }
    void Click(const char* caption)
    {
        QAbstractButton* button = Button(caption);
        ASSERT_NE(button, nullptr) << caption;
        ASSERT_TRUE(button->isEnabled()) << caption;
        button->click();
        orvena::test::Settle(30);
    }
    void AddScan(const char* file)
    {
        ui->files.ExpectOpenFiles({folder / file});
        Click("ADDIOSCAN");
    }
    // The view seen from above (the teeth's biting side), fitted to the scans.
    void LookFromAbove()
    {
        const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, eye[3] = {0, 0, 1};
        view->SetViewAxes(right, up, eye);
        view->FitCamera();
        widget->update();
        orvena::test::Settle(50);
    }
    QPoint ClientPoint(const float* p) const
    {
        int x = 0, y = 0;
        EXPECT_TRUE(view->GetOpenGL().WorldToClient(p[0], p[1], p[2], x, y));
        return {x, y};
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, modifiers);
        QCoreApplication::sendEvent(widget, &event);
    }
    void Drag(Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers atPress,
              Qt::KeyboardModifiers during)
    {
        Mouse(QEvent::MouseButtonPress, from, button, button, atPress);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button, during);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, button, during);
        Mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, during);
        orvena::test::Settle(20);
    }
    // A key pressed in the view, or in another widget (the bar's buttons).
    void Key(int key, QWidget* target = nullptr)
    {
        QWidget* to = target ? target : widget;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &release);
        orvena::test::Settle(20);
    }

    // The vertices of the second scan as the import reads them, and which of
    // them lie in the part shared with the first scan.
    void ReadReference()
    {
        CORVAImportData reader(true);
        std::unique_ptr<CObjTriMesh> read(reader.ImportSTLObject((folder / "IO_B.stl").string(), "IO_B"));
        ASSERT_NE(read, nullptr);
        reference = *read;
        std::set<std::tuple<float, float, float>> shared;
        for (int v : scans->secondOverlap) {
            const CORVAPt& p = scans->second.m_vPoints[static_cast<size_t>(v)];
            shared.emplace(p.x, p.y, p.z);
        }
        overlap.clear();
        for (int v = 0; v < reference.GetNumPoints(); ++v) {
            const CORVAPt& p = reference.m_vPoints[static_cast<size_t>(v)];
            if (shared.count({p.x, p.y, p.z}))
                overlap.push_back(v);
        }
        ASSERT_GT(overlap.size(), 1000u);
    }
    // Where the current scan's vertex lies on the jaw, the first scan's frame.
    void Home(int v, float* home) const
    {
        const CORVAPt& p = reference.m_vPoints[static_cast<size_t>(v)];
        const float at[3] = {p.x, p.y, p.z};
        CORVAScanTransform(scans->motion.R, scans->motion.t).Inverse().ApplyToPoint(at, home);
    }
    // The largest distance of the current scan's shared vertices from their place.
    float PlacementError() const
    {
        const CObjTriMesh* scan = tool->GetCurrentScan();
        EXPECT_EQ(scan->GetNumPoints(), reference.GetNumPoints());
        float largest = 0.0f;
        for (int v : overlap) {
            float home[3];
            Home(v, home);
            const CORVAPt& p = scan->m_vPoints[static_cast<size_t>(v)];
            largest = std::max(largest, std::hypot(p.x - home[0], p.y - home[1], p.z - home[2]));
        }
        return largest;
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }

    static orvena::test::IntraoralScanPair* scans;
    static std::filesystem::path folder;
    std::unique_ptr<orvena::test::RunningApp> running;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* widget = nullptr;
    CORVAView* view = nullptr;
    std::unique_ptr<ScriptedFilesUi> ui;
    std::unique_ptr<orvena::platform::ScopedServices> scope;
    std::unique_ptr<BoxAnswers> answers;
    MergeTool* tool = nullptr;
    CObjTriMesh reference;
    std::vector<int> overlap;
};

orvena::test::IntraoralScanPair* IntraoralMergeTool::scans = nullptr;
std::filesystem::path IntraoralMergeTool::folder;

TEST_F(IntraoralMergeTool, TwoScansArePlacedCorrectedAndMergedIntoOneIntraoralScan)
{
    ReadReference();
    Open();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_TRUE(Button("ADDIOSCAN")->isEnabled());
    EXPECT_FALSE(Button("TRAFO")->isEnabled());
    EXPECT_EQ(Button("PTSREG")->toolTip().toStdString(), "Pick Point Alignment");

    AddScan("IO_A.stl");
    ASSERT_NE(tool->GetCurrentScan(), nullptr);
    EXPECT_FALSE(Button("PTSREG")->isEnabled());
    AddScan("IO_B.stl");
    ASSERT_EQ(tool->GetPlacedScans().size(), 1u);
    EXPECT_EQ(tool->GetScanNames(), (std::vector<std::string>{"None", "IO_A", "IO_B"}));
    EXPECT_TRUE(answers->texts.empty()) << answers->texts.front();
    // Placed automatically by the feature patterns.
    EXPECT_LT(PlacementError(), 0.05f);
    LookFromAbove();
    // Every paint names the scan being placed.
    std::string pane;
    running->app->GetStatusText(pane, 1);
    EXPECT_EQ(pane, "Current Scan: IO_B");
    orvena::test::ShootScreen("intraoral-merge-placed", frame);

    // Moved off by a small turn and shift, then brought back by three pairs
    // picked in the view: each point on the moved scan, then its place on
    // the first scan.
    float centre[3];
    tool->GetCurrentScan()->m_bCenterValid = 0;
    tool->GetCurrentScan()->GetCenter(centre);
    const orvena::test::ScanMotion offMotion = orvena::test::MakeRandomMotion(9u, 3.0f, 1.5f, centre);
    const CORVAScanTransform off(offMotion.R, offMotion.t);
    tool->ApplyToCurrentScan(off);
    tool->RefreshCurrentScanBox();
    ASSERT_GT(PlacementError(), 0.3f);
    widget->update();
    orvena::test::Settle(30);

    Click("PTSREG");
    ASSERT_EQ(tool->GetMode(), Tool::ModePickMeasured);
    EXPECT_FALSE(Button("MERGE")->isEnabled());
    // Three vertices far apart in the shared part that face the eye.
    std::vector<int> facing;
    for (int v : overlap)
        if (tool->GetCurrentScan()->m_vPoints[static_cast<size_t>(v)].nz > 0.9f)
            facing.push_back(v);
    ASSERT_GT(facing.size(), 30u);
    std::sort(facing.begin(), facing.end(), [&](int a, int b) {
        return tool->GetCurrentScan()->m_vPoints[static_cast<size_t>(a)].x <
               tool->GetCurrentScan()->m_vPoints[static_cast<size_t>(b)].x;
    });
    const int chosen[3] = {facing[facing.size() / 10], facing[facing.size() / 2], facing[9 * facing.size() / 10]};
    for (int v : chosen) {
        const CORVAPt& p = tool->GetCurrentScan()->m_vPoints[static_cast<size_t>(v)];
        const float at[3] = {p.x, p.y, p.z};
        const QPoint click = ClientPoint(at);
        Mouse(QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, click, Qt::LeftButton, Qt::NoButton);
    }
    ASSERT_EQ(tool->m_SrcPts.GetNumPoints(), 3);
    Key(Qt::Key_Return);
    ASSERT_EQ(tool->GetMode(), Tool::ModePickNominal);
    const CORVAScanTransform back = off.Inverse();
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& s = tool->m_SrcPts.m_vPoints[static_cast<size_t>(k)];
        const float picked[3] = {s.x, s.y, s.z};
        float home[3];
        back.ApplyToPoint(picked, home);
        const QPoint click = ClientPoint(home);
        Mouse(QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, click, Qt::LeftButton, Qt::NoButton);
        orvena::test::Settle(10);
    }
    EXPECT_EQ(tool->GetMode(), Tool::ModeIdle);
    EXPECT_EQ(view->GetInteractionMode(), 0);
    EXPECT_TRUE(Button("MERGE")->isEnabled());
    const float afterPicks = PlacementError();
    EXPECT_LT(afterPicks, 0.3f);
    orvena::test::ShootScreen("intraoral-merge-picked", frame);

    // The best fit from there.
    Click("BFREG");
    const float afterBestFit = PlacementError();
    EXPECT_LT(afterBestFit, 0.1f);
    EXPECT_LE(afterBestFit, afterPicks);

    // Dragging the scan through the view in the interactive alignment.
    Click("TRAFO");
    ASSERT_EQ(tool->GetMode(), Tool::ModeAlign);
    EXPECT_EQ(view->GetInteractionMode(), Tool::ViewModeDrag);
    EXPECT_FALSE(Button("ADDIOSCAN")->isEnabled());
    const QPoint middle(widget->width() / 2, widget->height() / 2);
    const CObjTriMesh before = *tool->GetCurrentScan();
    const auto moved = [&](const CObjTriMesh& a) {
        float largest = 0.0f;
        for (size_t i = 0; i < a.m_vPoints.size(); i += 101) {
            const CORVAPt &p = a.m_vPoints[i], &q = tool->GetCurrentScan()->m_vPoints[i];
            largest = std::max(largest, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
        }
        return largest;
    };
    // Shift at the press: the view's navigation has the drag.
    Drag(Qt::LeftButton, middle, middle + QPoint(60, 20), Qt::ShiftModifier, Qt::ShiftModifier);
    Drag(Qt::RightButton, middle, middle + QPoint(60, 20), Qt::ShiftModifier, Qt::ShiftModifier);
    EXPECT_EQ(moved(before), 0.0f);
    LookFromAbove();
    // The right drag shifts the scan in the screen plane, the left turns it;
    // Shift held during a left drag turns it about the viewing direction.
    // Small steps, so that the best fit finds the place again afterwards.
    Drag(Qt::RightButton, middle, middle + QPoint(10, 0), Qt::NoModifier, Qt::NoModifier);
    EXPECT_GT(moved(before), 0.2f);
    EXPECT_EQ(tool->GetMode(), Tool::ModeAlign);
    const CObjTriMesh beforeTurn = *tool->GetCurrentScan();
    Drag(Qt::LeftButton, middle, middle + QPoint(12, 0), Qt::NoModifier, Qt::ShiftModifier);
    float zChange = 0.0f;
    for (size_t i = 0; i < beforeTurn.m_vPoints.size(); ++i)
        zChange = std::max(zChange, std::fabs(beforeTurn.m_vPoints[i].z - tool->GetCurrentScan()->m_vPoints[i].z));
    EXPECT_GT(moved(beforeTurn), 0.2f);
    EXPECT_LT(zChange, 1e-3f);
    const CObjTriMesh beforeTilt = *tool->GetCurrentScan();
    Drag(Qt::LeftButton, middle, middle + QPoint(0, 8), Qt::NoModifier, Qt::NoModifier);
    zChange = 0.0f;
    for (size_t i = 0; i < beforeTilt.m_vPoints.size(); ++i)
        zChange = std::max(zChange, std::fabs(beforeTilt.m_vPoints[i].z - tool->GetCurrentScan()->m_vPoints[i].z));
    EXPECT_GT(zChange, 0.2f);
    EXPECT_EQ(tool->GetMode(), Tool::ModeAlign);
    orvena::test::ShootScreen("intraoral-merge-dragged", frame);
    // Escape on the bar ends the alignment as in the view, and leaves the
    // tool open.
    Key(Qt::Key_Escape, Button("MERGE"));
    ASSERT_TRUE(Running());
    EXPECT_EQ(tool->GetMode(), Tool::ModeIdle);
    EXPECT_TRUE(Button("ADDIOSCAN")->isEnabled());
    EXPECT_EQ(view->GetInteractionMode(), 0);

    // Back onto its place for the merge: the first merge fails, the second
    // makes the model.
    Click("BFREG");
    Click("BFREG");
    EXPECT_LT(PlacementError(), 0.1f);
    tool->failNextMerge = true;
    Click("MERGE");
    ASSERT_EQ(answers->texts, std::vector<std::string>{Tool::MergeFailed});
    ASSERT_TRUE(Running());
    EXPECT_TRUE(Objects().empty());
    EXPECT_NE(tool->GetCurrentScan(), nullptr);
    EXPECT_EQ(tool->GetPlacedScans().size(), 1u);

    Click("MERGE");
    orvena::test::Settle(50);
    EXPECT_FALSE(Running());
    tool = nullptr;
    EXPECT_EQ(Bar(), nullptr);
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* merged = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetName(), "Intraoral Scan");
    EXPECT_EQ(merged->GetStatus(), "Merged");
    EXPECT_GT(merged->GetNumTriangles(), scans->first.GetNumTriangles() / 2);
    std::string label;
    EXPECT_EQ(doc->m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Intraoral Scan");
    widget->update();
    orvena::test::ShootScreen("intraoral-merge-merged", frame);
    EXPECT_EQ(answers->texts.size(), 1u);
}

TEST_F(IntraoralMergeTool, AbortAsksWithTheFirstScanAndNoKeepsTheTool)
{
    Open();
    AddScan("IO_A.stl");
    ASSERT_NE(tool->GetCurrentScan(), nullptr);
    orvena::test::ShootScreen("intraoral-merge-bar", frame);
    // Escape outside the alignment and the picking does nothing, on the bar
    // as in the view: no question, the tool stays.
    Key(Qt::Key_Escape, Button("EXIT"));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(answers->texts.empty());
    ASSERT_TRUE(Running());
    answers->abortAnswer = QMessageBox::No;
    Click("EXIT");
    EXPECT_EQ(answers->texts, std::vector<std::string>{Tool::AbortQuestion});
    ASSERT_TRUE(Running());
    EXPECT_NE(Bar(), nullptr);

    answers->abortAnswer = QMessageBox::Yes;
    Click("EXIT");
    orvena::test::Settle(50);
    EXPECT_FALSE(Running());
    tool = nullptr;
    EXPECT_EQ(answers->texts.size(), 2u);
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_TRUE(Objects().empty());
    std::string status;
    running->app->GetStatusText(status, 0);
    EXPECT_EQ(status, "Ready");
}

}   // namespace
