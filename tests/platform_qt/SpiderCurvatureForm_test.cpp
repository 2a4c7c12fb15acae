// The Qt form of the curvature plot's parameters (template 400), driven
// through the Qt user interface by its control ids.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "QtTestSupport.h"
#include "platform/AnalysisDialogs.h"
#include "platform/DialogModel.h"
#include "platform_qt/CSpiderCurvatureForm.h"
#include "platform_qt/QtUi.h"

namespace {

using namespace orvena::platform;
using orvena::test::Is;
using orvena::test::ModalScript;
using orvena::ui::ControlName;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;

// The lookup goes by the object name that ControlName gives for the template id. findChild returns
// null when no QLineEdit has that name, and the callers use the result at once, so the id must
// belong to an edit of the form.
QLineEdit* Edit(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(ControlName(id)); }
// click() runs the connected slots before it returns, so the checks after a click already see its
// effect.
void Click(QWidget* dialog, int id) { dialog->findChild<QAbstractButton*>(ControlName(id))->click(); }

QStringList Labels(QWidget* dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Each dialog run gets a model of its own, so what an accepted run writes back can't reach the
// cancelled one.
DialogModel Model()
{
    DialogModel m(dlg::SpiderCurvatureTemplate, "Spider Curvature");
    m.AddInt(dlg::SpiderCurvatureSections, "Number of Sections:", 4);
    m.AddFloat(dlg::SpiderCurvatureLength, "Length of Section:", 0.8);
    return m;
}

struct SpiderCurvatureFormTest : ::testing::Test {
    // Declared before services, which holds its address: members are destroyed in reverse order,
    // so ui outlives the registration.
    QtUi ui;
    ScopedServices services{Services{&ui}};
};

TEST_F(SpiderCurvatureFormTest, TakesTheValuesAsTypedWithoutARange)
{
    DialogModel m = Model();
    ModalScript script;
    script.Then(Is<CSpiderCurvatureForm>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Spider Curvature");
        const QStringList labels = Labels(d);
        for (const char* text : {"Number of Sections:", "Length of Section:", "mm"})
            EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;
        EXPECT_EQ(Edit(d, dlg::SpiderCurvatureSections)->text(), "4");
        EXPECT_EQ(Edit(d, dlg::SpiderCurvatureLength)->text(), "0.8");
        // Values the estimator turns into invalid vertices are still taken.
        Edit(d, dlg::SpiderCurvatureSections)->setText("-2");
        Edit(d, dlg::SpiderCurvatureLength)->setText("0");
        Click(d, IDOK);
    });
    // The script has to be running before RunDialog, because that call returns only once a step
    // has closed the form.
    script.Start();
    ASSERT_TRUE(ui.RunDialog(m));
    EXPECT_EQ(m.GetInt(dlg::SpiderCurvatureSections), -2);
    EXPECT_EQ(m.GetFloat(dlg::SpiderCurvatureLength), 0.0);

    DialogModel kept = Model();
    ModalScript cancel;
    cancel.Then(Is<CSpiderCurvatureForm>(), [&](QWidget* d) {
        // Typing alone leaves the model as it is. Cancel drops the 12, and the model still holds
        // its 4.
        Edit(d, dlg::SpiderCurvatureSections)->setText("12");
        Click(d, IDCANCEL);
    });
    cancel.Start();
    EXPECT_FALSE(ui.RunDialog(kept));
    EXPECT_EQ(kept.GetInt(dlg::SpiderCurvatureSections), 4);
}

TEST_F(SpiderCurvatureFormTest, TextThatIsNoNumberKeepsTheFormOpen)
{
    DialogModel m = Model();
    ModalScript script;
    script
        .Then(Is<CSpiderCurvatureForm>(),
              [&](QWidget* d) {
                  // OK can't read "many" as an integer, so a message box comes up in place of a
                  // result. The script therefore needs three steps: form, box, form again.
                  Edit(d, dlg::SpiderCurvatureSections)->setText("many");
                  Click(d, IDOK);
              })
        .Then(Is<QMessageBox>(), [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); })
        .Then(Is<CSpiderCurvatureForm>(), [&](QWidget* d) {
            // The form was not closed and reopened by the failed OK, so corrected values can be
            // typed into it.
            EXPECT_TRUE(d->isVisible());
            Edit(d, dlg::SpiderCurvatureSections)->setText("8");
            Edit(d, dlg::SpiderCurvatureLength)->setText("1.25");
            Click(d, IDOK);
        });
    script.Start();
    ASSERT_TRUE(ui.RunDialog(m));
    EXPECT_EQ(m.GetInt(dlg::SpiderCurvatureSections), 8);
    EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SpiderCurvatureLength)), 1.25f);
}

}   // namespace
