/*
 * Operates the real Qt clip dialog through a request that knows nothing of Qt. A ModalScript holds
 * the steps to perform on the dialog and is started before AskClipMesh, because that call returns
 * only after the dialog has closed. The steps find the controls by names derived from their
 * control ids, type into them and press OK or Cancel.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>

#include "QtTestSupport.h"
#include "platform/StandardDialogs.h"
#include "platform_qt/CClipMeshDlg.h"
#include "platform_qt/QtUi.h"

namespace {

using namespace orvena::platform;
using orvena::test::Is;
using orvena::test::ModalScript;
using orvena::ui::ControlName;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;

QLineEdit* Edit(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(ControlName(id)); }
// The id must belong to a button of this dialog, since the lookup result is used without a null
// test.
void Click(QWidget* dialog, int id) { dialog->findChild<QAbstractButton*>(ControlName(id))->click(); }

struct ClipMeshDialogTest : ::testing::Test {
    QtUi ui;
    // Declared after ui because it holds a pointer to it. Members are destroyed in reverse order,
    // so the earlier services are back before ui goes away.
    ScopedServices services{Services{&ui}};
};

TEST_F(ClipMeshDialogTest, ThePlaneTravelsThroughTheSixFieldsOfItsTwoGroups)
{
    ClipMeshRequest r;
    r.center[0] = 1.0f;
    r.center[1] = 2.0f;
    r.center[2] = 3.0f;
    const int ids[6] = {dlg::ClipMeshCenterX, dlg::ClipMeshCenterY, dlg::ClipMeshCenterZ,
                        dlg::ClipMeshNormalX, dlg::ClipMeshNormalY, dlg::ClipMeshNormalZ};
    std::vector<std::string> shown;
    std::vector<std::string> groups;
    ModalScript script;
    script.Then(Is<CClipMeshDlg>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle().toStdString(), "Clip Mesh");
        for (int id : ids) {
            QLineEdit* edit = Edit(d, id);
            ASSERT_NE(edit, nullptr) << id;
            shown.push_back(edit->text().toStdString());
            // The cast succeeds only if each edit field is a direct child of its group box.
            groups.push_back(qobject_cast<QGroupBox*>(edit->parentWidget())->title().toStdString());
        }
        // Only two of the six fields are edited. The untouched normal Z keeps its 1, and the
        // normal comes back as typed, 1, 0, 1, without being scaled to unit length.
        Edit(d, dlg::ClipMeshCenterZ)->setText("-4");
        Edit(d, dlg::ClipMeshNormalX)->setText("1");
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(AskClipMesh(r));
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3", "0", "0", "1"}));
    EXPECT_EQ(groups, (std::vector<std::string>{"Center", "Center", "Center", "Normal", "Normal", "Normal"}));
    EXPECT_EQ(r.center[2], -4.0f);
    EXPECT_EQ(r.normal[0], 1.0f);
    EXPECT_EQ(r.normal[2], 1.0f);

    ModalScript cancel;
    cancel.Then(Is<CClipMeshDlg>(), [&](QWidget* d) {
        Edit(d, dlg::ClipMeshNormalY)->setText("7");
        Click(d, IDCANCEL);
    });
    cancel.Start();
    EXPECT_FALSE(AskClipMesh(r));
    EXPECT_EQ(r.normal[1], 0.0f);
}

}   // namespace
