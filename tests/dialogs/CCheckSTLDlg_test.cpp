// "Check Mesh" under Xvfb: the combo box lists the document's triangle
// clouds at each activation, "Run Check" lists one line per set check, the
// check boxes take their radio buttons and fields with them, "Copy" puts the
// selected lines on the clipboard, a field without a number runs nothing.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CCheckSTLDlg.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"
#include "support/TriangCloudTestSupport.h"

namespace {

using Dlg = orvena::dialogs::CCheckSTLDlg;
using orvena::test::CubeFacets;
using orvena::test::Facet;
using orvena::ui::ControlName;

template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

QStringList Lines(QWidget* dialog)
{
    QStringList lines;
    auto* list = Find<QListWidget>(dialog, Dlg::IDC_RESULT);
    for (int row = 0; row < list->count(); ++row)
        lines << list->item(row)->text();
    return lines;
}

class CheckSTLDlgTest : public ::testing::Test {
protected:
    // A welded soup of the facets added to the document; the soup that keeps
    // the merged-away points stays with the test.
    CObjTriangCloud* AddWelded(const std::vector<Facet>& facets, const std::string& name)
    {
        auto soup = std::make_unique<CObjTriangCloud>(0, true);
        orvena::test::FillSoup(*soup, facets);
        auto* cloud = new CObjTriangCloud(0, true);
        EXPECT_EQ(CORVASTLStuff().MergeCoincidentPoints(*soup, *cloud), 0);
        soups.push_back(std::move(soup));
        tools.doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(name);
        return cloud;
    }
    void TearDown() override
    {
        if (dlg)
            dlg->OnCancel();
        orvena::test::Settle();
    }

    orvena::test::PanelDocument tools;
    std::vector<std::unique_ptr<CObjTriangCloud>> soups;
    QPointer<Dlg> dlg;
};

TEST_F(CheckSTLDlgTest, RunsTheSetChecksOnTheChosenCloudAndCopiesTheSelectedLines)
{
    tools.doc.AddObject(nullptr, new CObjTriMesh(orvena::test::MakeCube()), 0);
    AddWelded(CubeFacets(1.0f), "Cube");
    std::vector<Facet> open = CubeFacets(1.0f);
    open.erase(open.begin() + 2, open.begin() + 4);   // the top face
    CObjTriangCloud* box = AddWelded(open, "Box");

    dlg = new Dlg;
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Check Mesh");
    auto* combo = Find<QComboBox>(dlg, Dlg::IDC_CLOUD);
    ASSERT_EQ(combo->count(), 2) << "triangle clouds only";
    EXPECT_EQ(combo->itemText(1).toStdString(), box->GetDisplayName());
    EXPECT_EQ(combo->itemData(1).toInt(), box->GetId());
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(Find<QWidget>(dlg, Dlg::IDC_RUN)->isEnabled());
    EXPECT_FALSE(Find<QWidget>(dlg, Dlg::IDC_COPY)->isEnabled());
    for (int id = Dlg::IDC_NORMALS; id <= Dlg::IDC_SEPARATE; ++id)
        EXPECT_TRUE(Find<QAbstractButton>(dlg, id)->isChecked()) << id;
    EXPECT_TRUE(Find<QAbstractButton>(dlg, Dlg::IDC_SHOW_NOTHING)->isChecked());
    EXPECT_EQ(Find<QLineEdit>(dlg, Dlg::IDC_QUALITY)->text().toStdString(), "0.003");
    EXPECT_EQ(Find<QLineEdit>(dlg, Dlg::IDC_ANGLE)->text().toStdString(), "0.001");

    combo->setCurrentIndex(1);
    Find<QAbstractButton>(dlg, Dlg::IDC_RUN)->click();
    EXPECT_EQ(Lines(dlg), QStringList({"Consistent normals", "4 open edges", "Overlapping-check still to do!",
                                       "0 redundant triangles", "No degenerated triangles", "1 single object found"}));
    EXPECT_GT(tools.views.updates, 0);

    // Clearing a check greys its radio button (and field); a selected radio
    // button gives way to "nothing".
    // "Show" beside "Open edges" draws the four open edges as marker edges;
    // the next run starts from an empty marker list.
    EXPECT_TRUE(tools.views.Main().GetMarkerLines().empty());
    Find<QAbstractButton>(dlg, Dlg::IDC_SHOW_FIRST + 1)->click();
    ASSERT_TRUE(Find<QAbstractButton>(dlg, Dlg::IDC_SHOW_FIRST + 1)->isChecked());
    Find<QAbstractButton>(dlg, Dlg::IDC_RUN)->click();
    EXPECT_EQ(tools.views.Main().GetMarkerLines().size(), 4u);
    Find<QAbstractButton>(dlg, Dlg::IDC_RUN)->click();
    EXPECT_EQ(tools.views.Main().GetMarkerLines().size(), 4u);
    Find<QAbstractButton>(dlg, Dlg::IDC_OPEN_EDGES)->click();
    EXPECT_FALSE(Find<QWidget>(dlg, Dlg::IDC_SHOW_FIRST + 1)->isEnabled());
    EXPECT_TRUE(Find<QAbstractButton>(dlg, Dlg::IDC_SHOW_NOTHING)->isChecked());
    Find<QAbstractButton>(dlg, Dlg::IDC_DEGENERATED)->click();
    EXPECT_FALSE(Find<QWidget>(dlg, Dlg::IDC_QUALITY)->isEnabled());
    EXPECT_TRUE(Find<QWidget>(dlg, Dlg::IDC_ANGLE)->isEnabled());
    Find<QAbstractButton>(dlg, Dlg::IDC_DEGENERATED)->click();
    EXPECT_TRUE(Find<QWidget>(dlg, Dlg::IDC_QUALITY)->isEnabled());
    EXPECT_TRUE(Find<QWidget>(dlg, Dlg::IDC_SHOW_FIRST + 4)->isEnabled());
    Find<QAbstractButton>(dlg, Dlg::IDC_DEGENERATED)->click();
    Find<QAbstractButton>(dlg, Dlg::IDC_RUN)->click();
    EXPECT_EQ(Lines(dlg), QStringList({"Consistent normals", "Overlapping-check still to do!", "0 redundant triangles",
                                       "1 single object found"}));

    // Three selected lines, each ended by "\r\n", in list order.
    auto* list = Find<QListWidget>(dlg, Dlg::IDC_RESULT);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    for (int row : {3, 0, 1})
        list->item(row)->setSelected(true);
    EXPECT_TRUE(Find<QWidget>(dlg, Dlg::IDC_COPY)->isEnabled());
    Find<QAbstractButton>(dlg, Dlg::IDC_COPY)->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Consistent normals\r\nOverlapping-check still to do!\r\n1 single object found\r\n");
    list->clearSelection();
    Find<QAbstractButton>(dlg, Dlg::IDC_COPY)->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Consistent normals\r\nOverlapping-check still to do!\r\n1 single object found\r\n")
        << "nothing selected, nothing copied";

    // A threshold that is no number runs nothing and keeps the list.
    Find<QLineEdit>(dlg, Dlg::IDC_ANGLE)->setText(QStringLiteral("steep"));
    tools.services.ui.ExpectMessage("Please enter only numeric values!");
    Find<QAbstractButton>(dlg, Dlg::IDC_RUN)->click();
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(Lines(dlg).size(), 4);
}

TEST_F(CheckSTLDlgTest, TheComboBoxFollowsTheDocumentAtEachActivation)
{
    dlg = new Dlg;
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(Find<QComboBox>(dlg, Dlg::IDC_CLOUD)->count(), 0);
    EXPECT_FALSE(Find<QWidget>(dlg, Dlg::IDC_RUN)->isEnabled()) << "no triangle cloud";

    CObjTriangCloud* cube = AddWelded(CubeFacets(1.0f), "Cube");
    dlg->OnActivate();
    ASSERT_EQ(Find<QComboBox>(dlg, Dlg::IDC_CLOUD)->count(), 1);
    EXPECT_TRUE(Find<QWidget>(dlg, Dlg::IDC_RUN)->isEnabled());

    tools.doc.GetObjects().RemoveById(cube->GetId());
    delete cube;
    dlg->OnActivate();
    EXPECT_EQ(Find<QComboBox>(dlg, Dlg::IDC_CLOUD)->count(), 0);
    EXPECT_FALSE(Find<QWidget>(dlg, Dlg::IDC_RUN)->isEnabled());

    // Cancel destroys the window; the dialog deletes itself.
    dlg->OnCancel();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return dlg.isNull(); }));
}

}   // namespace
