// The forms of the image-stack parameter dialogs and of the file-type choice
// through the Qt user interface with their models, controls reached by id.

#include "dialogs/CImageStackForms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSlider>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "platform/ImageStackDialogs.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::ui::ControlName;

// Filters by widget class as well as by name: a control of another class under the same id gives
// null, just like a missing one.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

void ClickOk(QWidget* d) { Find<QAbstractButton>(d, orvena::ui::IDOK)->click(); }

// The numeric locale is fixed to English for the whole test because the forms' texts are compared
// and typed with a decimal point, as in "0.085" or "42.5". As the last member it is also the first
// one undone.
struct ImageStackFormsTest : ::testing::Test {
    ImageStackFormsTest() { orvena::dialogs::RegisterImageStackForms(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

// Resolutions outside 2 ... 10000 are refused and the form stays open.
TEST_F(ImageStackFormsTest, ResampleRefusesResolutionsOutOfRange)
{
    using D = CResizeVoxelModelDlg;
    D dlg;
    dlg.m_nXResolution = 256;
    dlg.m_nYResolution = 256;
    dlg.m_nZResolution = 120;
    // Collected outside the callback and checked after DoModal, since the callback runs while
    // DoModal is still blocked.
    std::vector<std::string> messages;
    std::vector<bool> open;
    bool seen = false;
    using Form = orvena::dialogs::CResizeVoxelModelForm;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "Re-Sample Voxelmodel");
            EXPECT_EQ(Find<QLineEdit>(d, D::IDC_Z_RESOLUTION)->text(), "120");
            // The nearest values outside the range: 1 is just below 2 and 10001 just above 10000.
            for (const char* bad : {"1", "10001"}) {
                bool boxSeen = false;
                // The box opens modally inside the click on OK, so its own callback must be
                // waiting before that click. Without it nothing would close the box and ClickOk
                // would not return.
                orvena::test::WhenFormOpens<QMessageBox>(
                    [&](QMessageBox* box) {
                        messages.push_back(box->text().toStdString());
                        box->button(QMessageBox::Ok)->click();
                    },
                    &boxSeen);
                // Only Y is wrong; X at 256 and Z at 120 are valid, so the refusal is due to this
                // one field.
                Find<QLineEdit>(d, D::IDC_Y_RESOLUTION)->setText(bad);
                ClickOk(d);
                EXPECT_TRUE(boxSeen) << bad;
                open.push_back(d->isVisible());
            }
            // The limits themselves are allowed. Y has to be typed again in any case, since it
            // still holds the refused 10001.
            Find<QLineEdit>(d, D::IDC_X_RESOLUTION)->setText("2");
            Find<QLineEdit>(d, D::IDC_Y_RESOLUTION)->setText("10000");
            ClickOk(d);
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    // One entry per refused value; true means that the form was still showing after the box was
    // closed.
    EXPECT_EQ(open, (std::vector<bool>{true, true}));
    ASSERT_EQ(messages.size(), 2u);
    // The same message serves for too small and too large, and it names both limits.
    EXPECT_EQ(messages[0], messages[1]);
    EXPECT_NE(messages[0].find("2"), std::string::npos);
    EXPECT_NE(messages[0].find("10000"), std::string::npos);
    EXPECT_EQ(dlg.m_nXResolution, 2);
    EXPECT_EQ(dlg.m_nYResolution, 10000);
    // Z was not touched and comes back through its edit unchanged.
    EXPECT_EQ(dlg.m_nZResolution, 120);
}

TEST_F(ImageStackFormsTest, ThresholdAndImageParametersComeBack)
{
    // One flag for each form, as each has to open once.
    bool buildSeen = false, paramsSeen = false;
    CBuild2DPointCloudDlg build;
    build.m_fThreshold = 35.0f;
    using BuildForm = orvena::dialogs::CBuild2DPointCloudForm;
    orvena::test::WhenFormOpens<BuildForm>(
        [&](BuildForm* d) {
            EXPECT_EQ(d->windowTitle(), "Build 2D Pointcloud");
            // A whole number is shown without decimals: 35.0f reads "35".
            EXPECT_EQ(Find<QLineEdit>(d, CBuild2DPointCloudDlg::IDC_THRESHOLD)->text(), "35");
            Find<QLineEdit>(d, CBuild2DPointCloudDlg::IDC_THRESHOLD)->setText("42.5");
            ClickOk(d);
        },
        &buildSeen);
    ASSERT_TRUE(build.DoModal());
    EXPECT_TRUE(buildSeen);
    EXPECT_FLOAT_EQ(build.m_fThreshold, 42.5f);

    CImageParamsDlg params;
    params.m_fPixelSize = 0.085f;
    params.m_fSliceDistance = 0.085f;
    using ParamsForm = orvena::dialogs::CImageParamsForm;
    orvena::test::WhenFormOpens<ParamsForm>(
        [&](ParamsForm* d) {
            EXPECT_EQ(d->windowTitle(), "Image Parameters");
            // The float nearest to 0.085 is not exactly 0.085; the field must show the short form
            // and not the digits of the stored value.
            EXPECT_EQ(Find<QLineEdit>(d, CImageParamsDlg::IDC_PIXEL_SIZE)->text(), "0.085");
            Find<QLineEdit>(d, CImageParamsDlg::IDC_SLICE_DISTANCE)->setText("0.2");
            ClickOk(d);
        },
        &paramsSeen);
    ASSERT_TRUE(params.DoModal());
    EXPECT_TRUE(paramsSeen);
    // Not edited, so this checks that writing the value to the text and reading it back leaves it
    // the same.
    EXPECT_FLOAT_EQ(params.m_fPixelSize, 0.085f);
    EXPECT_FLOAT_EQ(params.m_fSliceDistance, 0.2f);
}

// The image range needs two images at least: the same image twice is
// refused and both combos go back to the whole stack; reduction and
// sequential storing switch each other off.
TEST_F(ImageStackFormsTest, Build3DMeshRefusesASingleImageAndKeepsOneOutputMode)
{
    using D = CBuild3DMeshNewDlg;
    D dlg;
    dlg.m_nNumImages = 5;
    dlg.m_fThreshold = 40.0f;
    dlg.m_nSkipXY = 1;
    dlg.m_nSkipZ = 1;
    // Large enough that a thousands separator in the field would matter; the value is expected
    // back unchanged after OK.
    dlg.m_nBlockSize = 1000000;
    dlg.m_nBufferSize = 3000000;
    dlg.m_fTolerance = 0.05f;
    dlg.m_fTriangleQuality = 0.05f;
    dlg.m_fMaxSideLength = -1.0f;
    dlg.m_strFileName = "/data/out.stl";
    std::vector<std::string> messages;
    bool seen = false, stayedOpen = false;
    using Form = orvena::dialogs::CBuild3DMeshNewForm;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "Build 3D Mesh");
            auto* from = Find<QComboBox>(d, D::IDC_FROM);
            auto* to = Find<QComboBox>(d, D::IDC_TO);
            // An assertion and not an expectation, because the next line reads an entry by index.
            // Indexes count from 0 and the texts from 1, so index 1 is "Image 2 of 5".
            ASSERT_EQ(from->count(), 5);
            EXPECT_EQ(from->itemText(1), "Image 2 of 5");
            EXPECT_EQ(from->currentIndex(), 0);
            // The preset is the whole stack: indexes 0 to 4 for five images.
            EXPECT_EQ(to->currentIndex(), 4);
            // Both off: neither group's fields can be edited.
            EXPECT_FALSE(Find<QLineEdit>(d, D::IDC_TOLERANCE)->isEnabled());
            EXPECT_FALSE(Find<QLineEdit>(d, D::IDC_FILE_NAME)->isEnabled());
            auto* reduction = Find<QCheckBox>(d, D::IDC_REDUCTION);
            auto* sequential = Find<QCheckBox>(d, D::IDC_SEQUENTIAL);
            // Sequential is switched on first so that the click on reduction has something to
            // switch off.
            sequential->click();
            EXPECT_TRUE(Find<QLineEdit>(d, D::IDC_FILE_NAME)->isEnabled());
            reduction->click();
            EXPECT_TRUE(reduction->isChecked());
            // The click on reduction alone clears this check, and the fields of the two groups
            // swap their enabled state with it. Browse belongs to the file name and goes with it.
            EXPECT_FALSE(sequential->isChecked());
            EXPECT_TRUE(Find<QLineEdit>(d, D::IDC_TOLERANCE)->isEnabled());
            EXPECT_FALSE(Find<QLineEdit>(d, D::IDC_FILE_NAME)->isEnabled());
            EXPECT_FALSE(Find<QAbstractButton>(d, D::IDC_BROWSE)->isEnabled());
            // From 3 to 3: refused, both combos reset.
            bool boxSeen = false;
            // Set up before the click on OK, which does not return until the message box is
            // closed.
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            from->setCurrentIndex(2);
            to->setCurrentIndex(2);
            ClickOk(d);
            EXPECT_TRUE(boxSeen);
            stayedOpen = d->isVisible();
            // The refusal has thrown away the chosen 2 and 2, so a valid range has to be selected
            // anew before the next OK.
            EXPECT_EQ(from->currentIndex(), 0);
            EXPECT_EQ(to->currentIndex(), 4);
            // Indexes 1 to 3 are the images 2 to 4, a range of three.
            from->setCurrentIndex(1);
            to->setCurrentIndex(3);
            ClickOk(d);
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages, (std::vector<std::string>{"Invalid Selection!"}));
    // The model stores the combo indexes, counted from 0, and not the image numbers shown in the
    // texts.
    EXPECT_EQ(dlg.m_nFirstImage, 1);
    EXPECT_EQ(dlg.m_nLastImage, 3);
    EXPECT_EQ(dlg.m_nReduction, 1);
    EXPECT_EQ(dlg.m_nSequential, 0);
    EXPECT_EQ(dlg.m_nBlockSize, 1000000);
    EXPECT_FLOAT_EQ(dlg.m_fThreshold, 40.0f);
    // The file name comes back although its field was disabled when OK was clicked.
    EXPECT_EQ(dlg.m_strFileName, "/data/out.stl");
}

// The slider shows the triangle quality in thousandths and both follow each
// other; the reduction's fields wait for its check; a quality above 0.25 is
// refused.
TEST_F(ImageStackFormsTest, OlderBuild3DMeshTiesSliderAndQuality)
{
    using D = CBuild3DMeshDlg;
    D dlg;
    dlg.m_nNumImages = 3;
    dlg.m_fTriangleQuality = 0.05f;
    dlg.m_fFeatureAngle = 30.0f;
    dlg.m_fTolerance = 0.1f;
    dlg.m_nBlockSize = 1000;
    std::vector<std::string> messages;
    bool seen = false;
    using Form = orvena::dialogs::CBuild3DMeshForm;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            auto* slider = Find<QSlider>(d, D::IDC_QUALITY_SLIDER);
            auto* quality = Find<QLineEdit>(d, D::IDC_TRIANGLE_QUALITY);
            // Thousandths of the quality: the maximum 250 stands for 0.25, and the preset 0.05
            // puts the slider at 50.
            EXPECT_EQ(slider->maximum(), 250);
            EXPECT_EQ(slider->value(), 50);
            // Reduction is off at the start, so slider and tolerance are locked until its check is
            // clicked.
            EXPECT_FALSE(slider->isEnabled());
            EXPECT_FALSE(Find<QLineEdit>(d, D::IDC_TOLERANCE)->isEnabled());
            Find<QCheckBox>(d, D::IDC_REDUCTION)->click();
            EXPECT_TRUE(slider->isEnabled());
            EXPECT_TRUE(Find<QLineEdit>(d, D::IDC_FEATURE_ANGLE)->isEnabled());
            // 120 thousandths, written with three decimals as "0.120".
            slider->setValue(120);
            EXPECT_EQ(quality->text(), "0.120");
            quality->setText("0.2");
            // QLineEdit does not emit this signal for setText, so it is sent by hand; the slider
            // moves on it, to 0.2 * 1000 = 200.
            emit quality->editingFinished();
            EXPECT_EQ(slider->value(), 200);
            bool boxSeen = false;
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            // Above the limit and typed without editingFinished, so it is the click on OK that has
            // to notice it.
            quality->setText("0.3");
            ClickOk(d);
            EXPECT_TRUE(boxSeen);
            // The refused 0.3 must be replaced, or the second OK would be refused too and the form
            // would stay open.
            quality->setText("0.2");
            ClickOk(d);
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    // Exactly one: the first OK brought the message and the second one none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("0.25"), std::string::npos) << messages[0];
    EXPECT_FLOAT_EQ(dlg.m_fTriangleQuality, 0.2f);
    EXPECT_EQ(dlg.m_nReduction, 1);
    // The range was left alone, so the whole stack of three images comes back as 0 to 2.
    EXPECT_EQ(dlg.m_nFirstImage, 0);
    EXPECT_EQ(dlg.m_nLastImage, 2);
}

// A single image is a range here; a last image before the first is refused.
TEST_F(ImageStackFormsTest, Build3DPointCloudTakesASingleImage)
{
    using D = CBuild3DPointCloudDlg;
    D dlg;
    dlg.m_nNumImages = 4;
    dlg.m_nThreshold = 30;
    std::vector<std::string> messages;
    bool seen = false;
    using Form = orvena::dialogs::CBuild3DPointCloudForm;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "Build 3D Pointcloud");
            auto* from = Find<QComboBox>(d, D::IDC_FROM);
            auto* to = Find<QComboBox>(d, D::IDC_TO);
            // The last of four images is preset as the end of the range.
            EXPECT_EQ(to->currentText(), "Image 4 of 4");
            EXPECT_EQ(Find<QLineEdit>(d, D::IDC_THRESHOLD)->text(), "30");
            bool boxSeen = false;
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            // Index 3 to index 1, that is from image 4 back to image 2.
            from->setCurrentIndex(3);
            to->setCurrentIndex(1);
            ClickOk(d);
            EXPECT_TRUE(boxSeen);
            // As in the mesh form, a refusal puts both combos back to the whole stack, 0 to 3
            // here.
            EXPECT_EQ(from->currentIndex(), 0);
            EXPECT_EQ(to->currentIndex(), 3);
            // Image 3 to image 3: equal ends pass here, while the newer mesh form refuses them.
            from->setCurrentIndex(2);
            to->setCurrentIndex(2);
            ClickOk(d);
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    // A single entry shows that the range of one image raised no message.
    EXPECT_EQ(messages, (std::vector<std::string>{"Invalid Selection!"}));
    EXPECT_EQ(dlg.m_nFirstImage, 2);
    EXPECT_EQ(dlg.m_nLastImage, 2);
    // The threshold is an unsigned whole number in this model, unlike the float of the mesh forms.
    EXPECT_EQ(dlg.m_nThreshold, 30u);
}

// The texts in list order; OK sets the flags of the chosen entries only,
// and with nothing chosen every flag stays clear.
TEST_F(ImageStackFormsTest, FileTypesSetTheFlagsOfTheChosenEntries)
{
    const std::vector<std::string> texts{"Mesh (*.stl)", "Order (*.ord)", "Workspace (*.wsp)"};
    // The list indexes to select and the flags expected from them; entries 0 and 2 of three give
    // 1, 0, 1.
    struct Case {
        std::vector<int> select;
        std::vector<int> flags;
    };
    // Nothing chosen, both ends without the middle, and the middle alone, so a flag shifted by one
    // place would be noticed.
    const Case cases[] = {{{}, {0, 0, 0}}, {{0, 2}, {1, 0, 1}}, {{1}, {0, 1, 0}}};
    for (const Case& c : cases) {
        // One flag per text, in the same order, and fresh for each case. The dialog gets the
        // addresses of both vectors, so they have to live until DoModal has returned.
        std::vector<int> flags(texts.size(), 0);
        CORVAFileTypesDlg dlg(&texts, &flags);
        using Form = orvena::dialogs::CORVAFileTypesForm;
        bool seen = false;
        orvena::test::WhenFormOpens<Form>(
            [&](Form* d) {
                EXPECT_EQ(d->windowTitle(), "File Types");
                auto* list = Find<QListWidget>(d, CORVAFileTypesDlg::IDC_LIST);
                // Must hold before item(1) is used, as item() returns null for an index outside
                // the list.
                ASSERT_EQ(list->count(), 3);
                EXPECT_EQ(list->item(1)->text(), "Order (*.ord)");
                // In this mode each selected entry is added to the others; with single selection
                // the case 0 and 2 would keep the 2 only.
                EXPECT_EQ(list->selectionMode(), QAbstractItemView::MultiSelection);
                for (int i : c.select)
                    list->item(i)->setSelected(true);
                ClickOk(d);
            },
            &seen);
        ASSERT_TRUE(dlg.DoModal());
        EXPECT_TRUE(seen);
        EXPECT_EQ(flags, c.flags);
    }
    // Cancel leaves the flags.
    bool cancelSeen = false;
    std::vector<int> flags(texts.size(), 0);
    CORVAFileTypesDlg dlg(&texts, &flags);
    using Form = orvena::dialogs::CORVAFileTypesForm;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            // Something has to be selected before Cancel, or clear flags would prove nothing.
            Find<QListWidget>(d, CORVAFileTypesDlg::IDC_LIST)->item(0)->setSelected(true);
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &cancelSeen);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(cancelSeen);
    EXPECT_EQ(flags, (std::vector<int>{0, 0, 0}));
}

// "Goto Slice" shows the number and the "out of" text; OK hands the typed
// number back, Cancel keeps the old one.
TEST_F(ImageStackFormsTest, GotoSliceExchangesTheNumber)
{
    // One body for both ways out: ok picks the button to click and also the expected result of
    // DoModal and the expected number.
    for (bool ok : {true, false}) {
        // A new model in each pass, so the 9 accepted in the first one does not reach the second.
        CCTGoSliceDlg dlg;
        dlg.m_nNumber = 3;
        dlg.m_strText = "out of 12";
        bool seen = false;
        using Form = orvena::dialogs::CCTGoSliceForm;
        orvena::test::WhenFormOpens<Form>(
            [&](Form* d) {
                EXPECT_EQ(d->windowTitle(), "Goto Slice");
                EXPECT_EQ(Find<QLineEdit>(d, CCTGoSliceDlg::IDC_NUMBER)->text(), "3");
                EXPECT_EQ(Find<QLabel>(d, CCTGoSliceDlg::IDC_TEXT)->text(), "out of 12");
                Find<QLineEdit>(d, CCTGoSliceDlg::IDC_NUMBER)->setText("9");
                if (ok)
                    ClickOk(d);
                else
                    Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
            },
            &seen);
        EXPECT_EQ(dlg.DoModal(), ok);
        EXPECT_TRUE(seen);
        // 9 was typed in both passes; after Cancel the 3 has to be there still.
        EXPECT_EQ(dlg.m_nNumber, ok ? 9 : 3);
    }
}

}   // namespace
