// The tool cases of the tools, prep-line, cloud, fit and registration tables
// in the running program: each case's tool comes up on its template with
// its panel shown and the document busy, and Cancel, and on a second run
// Escape, end it: no tool current, busy 0, the panel gone. A tool that
// takes Escape as a key of its own stays open on it (its panel shown, busy
// 1) and ends on Cancel. Tools on the empty template 357 have no panel and
// are left out; so are cases whose records name no tool. Typed into a text
// field of a panel, the window's single-key commands run nothing.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/cases/CaseIds.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "platform_qt/DialogBase.h"
#include "resources/CommandIds.h"

namespace {

using orvena::document::CasePattern;
using orvena::document::CommandCase;
using orvena::test::dispatch::DispatchRows;

const std::vector<std::string>& ToolTables()
{
    static const std::vector<std::string> names = {"tools", "prepline", "cloud", "fit", "registration"};
    return names;
}

// The cases that open a tool with a panel: a record naming a template other
// than 357, or a tool case whose record does not name it yet (then the
// template is the one its tool comes up on).
std::vector<const CommandCase*> ToolCases()
{
    std::vector<const CommandCase*> cases;
    for (const std::string& name : ToolTables())
        for (int id : orvena::document::cases::FindCaseTable(name)->ids)
            if (const CommandCase* record = CORVADispatcher::Record(id))
                if ((record->toolTemplate > 0 && record->toolTemplate != CInteractionDlg::EmptyTemplate) ||
                    (record->pattern == CasePattern::Tool && record->toolTemplate == 0))
                    cases.push_back(record);
    return cases;
}

enum class Ending { Cancel, Escape };

// Tools that take Escape as a key of their own and stay open on it: the
// curve tool (435) and the prep-line correction tool (358) drop the stroke
// under way, the inspection tool (379) its picking. Cancel ends them.
bool EscapeStays(int templateId) { return templateId == 435 || templateId == 358 || templateId == 379; }

class ToolPanels : public DispatchRows {
protected:
    // The object a case of the table works on.
    CORVAObject* FixtureFor(const std::string& table)
    {
        if (table == "cloud")
            return AddSphereCloud();
        if (table == "fit")
            return AddIndexedCloud();
        return AddSphere();
    }

    // What a case needs beyond one fixture of its table per stage: the
    // objects of each stage and the answers its modal dialogs get.
    struct Setup {
        std::function<std::vector<CORVAObject*>(ToolPanels&)> stages;
        std::function<void(ToolPanels&)> answers;
    };
    static const std::map<int, Setup>& Setups()
    {
        static const std::map<int, Setup> setups = {
            // "Compare": the search radius is asked for before the tool comes.
            {32919, {nullptr, [](ToolPanels& t) { t.AnswerOk(326); }}},
            // The prep-line tools try the automatic detection first, which
            // finds no preparation on a sphere.
            {33131, {nullptr, [](ToolPanels& t) { t.ExpectMessage("Automatic prepline detection in Sphere failed"); }}},
            {33208,
             {nullptr,
              [](ToolPanels& t) {
                  t.ExpectMessage("Automatic prepline detection in Sphere failed");
                  t.ExpectMessage("Could not find prepline in object Sphere");
              }}},
            // Sharp-edge detection works on an indexed cloud.
            {32971, {[](ToolPanels& t) { return std::vector<CORVAObject*>{t.AddIndexedCloud()}; }, nullptr}},
            // "Move Prepline": the prep line, then the stump.
            {33432,
             {[](ToolPanels& t) {
                  return std::vector<CORVAObject*>{t.AddClosedPolyline(), t.AddSphere()};
              },
              nullptr}},
        };
        return setups;
    }

    // Runs the case up to its tool: at stage 1, and a request case at its
    // final stage with every group stored as the selection dialogs store it.
    void OpenTool(const CommandCase& record)
    {
        const int last = record.pattern == CasePattern::Request ? static_cast<int>(record.requests.size()) + 1 : 1;
        const auto setup = Setups().find(record.id);
        std::vector<CORVAObject*> groups;
        if (setup != Setups().end() && setup->second.stages)
            groups = setup->second.stages(*this);
        while (static_cast<int>(groups.size()) < last)
            groups.push_back(FixtureFor(record.table));
        for (int stage = 1; stage <= last; ++stage)
            Select(stage, {groups[static_cast<size_t>(stage - 1)]});
        if (setup != Setups().end() && setup->second.answers)
            setup->second.answers(*this);
        Dispatch(record.id, last);
    }

    void Cancel(QWidget* panel)
    {
        auto* cancel = panel->findChild<QAbstractButton*>(orvena::ui::ControlName(CInteractionDlg::IDCANCEL));
        if (cancel && cancel->isVisible()) {
            cancel->click();
        } else {
            // No Cancel button: the close box is the panel's Cancel.
            auto* dialog = qobject_cast<QDialog*>(panel);
            ASSERT_NE(dialog, nullptr);
            dialog->reject();
        }
        orvena::test::Settle(20);
    }

    static void Escape(QWidget* panel)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &release);
        orvena::test::Settle(20);
    }

    void EndsOn(const CommandCase& record, Ending ending)
    {
        std::ostringstream where;
        where << "command " << record.id << " (" << record.table << "), "
              << (ending == Ending::Cancel ? "Cancel" : "Escape");
        SCOPED_TRACE(where.str());
        NextRow();
        OpenTool(record);
        const int templateId = CurrentToolTemplate();
        CInteractionDlg* tool = CurrentToolDialog();
        ASSERT_NE(tool, nullptr) << "no tool came up";
        if (record.toolTemplate > 0) {
            EXPECT_EQ(templateId, record.toolTemplate);
        }
        EXPECT_EQ(Busy(), 1);
        const std::string name = "dlg_" + std::to_string(templateId);
        QPointer<QWidget> panel;
        ASSERT_TRUE(orvena::test::WaitFor([&] { return (panel = orvena::test::OpenPanel(name.c_str())) != nullptr; }))
            << "no panel " << name << " shown";

        if (ending == Ending::Escape) {
            Escape(panel);
            if (EscapeStays(templateId)) {
                EXPECT_EQ(CurrentTool(), tool) << "Escape ended the tool";
                EXPECT_EQ(Busy(), 1);
                EXPECT_TRUE(panel && panel->isVisible());
                if (panel)
                    Cancel(panel);
            }
        } else {
            Cancel(panel);
        }
        EXPECT_EQ(CurrentTool(), nullptr) << "the tool stays";
        EXPECT_EQ(Busy(), 0);
        EXPECT_TRUE(!panel || !panel->isVisible()) << "the panel stays";
        EndRow();
    }
};

TEST_F(ToolPanels, EachToolPanelEndsOnCancelAndOnEscape)
{
    const std::vector<const CommandCase*> cases = ToolCases();
    std::ostringstream ids;
    for (const CommandCase* record : cases)
        ids << " " << record->id;
    RecordProperty("ToolCases", ids.str());
    for (const CommandCase* record : cases)
        for (Ending ending : {Ending::Cancel, Ending::Escape})
            EndsOn(*record, ending);
}

// The first text field of a panel a technician can type into: a line edit
// (not the one inside a spin box) or a spin box, shown, enabled, writable.
QWidget* FirstTextField(QWidget* panel)
{
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (!edit->isReadOnly() && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                return edit;
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            if (!spin->isReadOnly())
                return spin;
        }
    }
    return nullptr;
}

// The single-key commands (S, M, P, T, W, C) are shortcuts of the main
// window, and a tool panel, a tool window over it, shares them: W pressed on
// the panel's Cancel button shows the wax layer transparent. Typed into a
// text field of the panel, the same letters go into the field and run no
// command.
TEST_F(ToolPanels, TypingIntoAToolsTextFieldRunsNoSingleKeyCommand)
{
    int tried = 0;
    for (const CommandCase* record : ToolCases()) {
        std::ostringstream where;
        where << "command " << record->id << " (" << record->table << ")";
        SCOPED_TRACE(where.str());
        NextRow();
        // The order's wax layer, occlusal plane and implant cylinder make W, P and C live.
        CObjTriMesh* wax = AddCube("WaxModel");
        AddCube("OccPlane");
        AddCube("ImpCyl");
        OpenTool(*record);
        const std::string name = "dlg_" + std::to_string(CurrentToolTemplate());
        QPointer<QWidget> panel;
        ASSERT_TRUE(orvena::test::WaitFor([&] { return (panel = orvena::test::OpenPanel(name.c_str())) != nullptr; }))
            << "no panel " << name << " shown";
        QWidget* field = FirstTextField(panel);
        auto* cancel = panel->findChild<QAbstractButton*>(orvena::ui::ControlName(CInteractionDlg::IDCANCEL));
        if (!field || !cancel || !cancel->isVisible()) {
            Cancel(panel);
            EndRow();
            continue;
        }
        ++tried;
        Frame().UpdateAllActions();
        for (int id : {orvena::cmd::ID_TOGGLE_WAX_LAYER, orvena::cmd::ID_TOGGLE_OCCLUSAL_PLANE,
                       orvena::cmd::ID_TOGGLE_IMPLANT_CYLINDERS})
            ASSERT_TRUE(Frame().FindAction(id)->isEnabled()) << id;
        struct Look {
            int visible;
            int mode;
            bool operator==(const Look&) const = default;
        };
        auto looks = [&] {
            std::vector<Look> all;
            for (CORVAObject* o : Objects())
                all.push_back({o->GetVisible(), o->GetDisplayMode()});
            return all;
        };
        const std::vector<Look> before = looks();
        const int mode = wax->GetDisplayMode();
        const auto activate = [&](QWidget* target) {
            return orvena::test::WaitFor([&] {
                if (QApplication::activeWindow() != panel->window())
                    panel->activateWindow();
                target->setFocus();
                return QApplication::activeWindow() == panel->window() && target->hasFocus();
            });
        };

        ASSERT_TRUE(activate(field)) << "the panel never became active with its field focused";
        QTest::keyClicks(field, "SMPTWC");
        orvena::test::Settle(20);
        EXPECT_TRUE(looks() == before) << "a single key ran its command while typing";
        EXPECT_NE(CurrentTool(), nullptr) << "typing ended the tool";
        orvena::test::ShootScreen("tool-typed-" + std::to_string(record->id), &Frame());

        ASSERT_TRUE(activate(cancel)) << "the panel never became active with Cancel focused";
        QTest::keyClick(cancel, Qt::Key_W);
        EXPECT_TRUE(orvena::test::WaitFor([&] { return wax->GetDisplayMode() != mode; }))
            << "W on the panel's button did not reach the window";
        Cancel(panel);
        EndRow();
    }
    EXPECT_GT(tried, 0) << "no tool panel with a text field";
    RecordProperty("ToolsWithATextField", tried);
}

}   // namespace
