// A new order takes the library material, in the German program: the design
// step shows the library's wall, edge and spacer values in fixed fields at
// their usual places with a note that names the indication which makes them
// editable and offers the bite rim, and the attachment step says where the
// bite rim went (the user-defined order of TrayTwoOrders shows neither note).
// With ORVENA_SHOT_DIR set, the screen is saved there as
// "tray-material-<name>.png".

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"

namespace {

using orvena::test::Settle;
using orvena::test::WaitFor;

class TrayMaterialNotes : public orvena::test::TrayWizardApp {
protected:
    TrayMaterialNotes() : TrayWizardApp("tray-material-") {}
    void TearDown() override { QuitUnsaved(); }

    // The note shows its whole text inside the panel, clear of every other
    // control shown beside it.
    void ExpectWholeNote(int id)
    {
        auto* note = Control<QLabel>(id);
        ASSERT_NE(note, nullptr) << id;
        ASSERT_TRUE(note->isVisible()) << id;
        EXPECT_TRUE(note->wordWrap());
        EXPECT_LE(note->heightForWidth(note->width()), note->height()) << "cut off: " << note->text().toStdString();
        EXPECT_TRUE(Panel()->rect().contains(note->geometry()));
        for (QWidget* other : Panel()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other != note && other->isVisible() && !other->inherits("QGroupBox") && !other->inherits("QFrame")) {
                EXPECT_FALSE(other->geometry().intersects(note->geometry())) << other->objectName().toStdString();
            }
        }
    }
    // A field that shows its value but cannot be typed into, and does not
    // look like one that can: its face is not the white of an editable field.
    void ExpectFixed(int id, float value)
    {
        auto* field = Control<QLineEdit>(id);
        ASSERT_NE(field, nullptr) << id;
        EXPECT_TRUE(field->isVisible()) << id;
        EXPECT_FALSE(field->isEnabled()) << id;
        EXPECT_EQ(field->text().toStdString(), NumericLocale::Format("%.3f", static_cast<double>(value))) << id;
        const QImage face = field->grab().toImage();
        const QRgb inside = face.pixel(face.width() - 4, face.height() / 2);
        EXPECT_NE(inside, field->palette().color(QPalette::Active, QPalette::Base).rgb()) << id;
    }
    std::string UserDefinedEntry() const { return "* " + running->app->GetString(454, "User-defined") + " *"; }
    // As a note shows the entry: in one piece.
    static std::string NoBreak(const std::string& entry)
    {
        return QString::fromStdString(entry).replace(QLatin1Char(' '), QChar(0xA0)).toStdString();
    }
};

TEST_F(TrayMaterialNotes, TheLibraryMaterialShowsItsValuesFixedAndSaysWhereTheBiteRimIs)
{
    ASSERT_NO_FATAL_FAILURE(StartWithView("tray-material-notes", "M-1", false));
    ASSERT_EQ(UserDefinedEntry(), "* Benutzerdefiniert *");
    // A new order: the first indication's first material of the library.
    ASSERT_GT(Control<QComboBox>(W::IdIndication)->count(), 1);
    EXPECT_EQ(Control<QComboBox>(W::IdIndication)->currentIndex(), 0);
    const float* library = running->app->m_fLibraryMaterial;

    ASSERT_NO_FATAL_FAILURE(WalkSyntheticJawTo(6));
    {
        SCOPED_TRACE("design, library material");
        ExpectFixed(W::IdThickness, library[0]);
        ExpectFixed(W::IdEdgeThickness, library[1]);
        ExpectFixed(W::IdSpacer, library[2]);
        EXPECT_TRUE(Usable(1826)) << "Local Edge Thinning";
        EXPECT_EQ(Control<QLabel>(W::IdDesignNote)->text().toStdString(),
                  StrPrintf(German(61360,
                                   "The library material sets these values. With the indication \"%s\" (step 1/9) they "
                                   "can be changed, and step 7/9 offers the bite rim.")
                                .c_str(),
                            NoBreak(UserDefinedEntry()).c_str()));
        ExpectWholeNote(W::IdDesignNote);
        Shoot("design-library");
        // Local Edge Thinning opened and cancelled leaves the values fixed.
        Press(1826);
        Press(1869);
        EXPECT_TRUE(WaitFor([&] { return WizardRuns(); }));
        EXPECT_TRUE(Usable(1826));
        for (const int id : {W::IdThickness, W::IdEdgeThickness, W::IdSpacer})
            EXPECT_FALSE(Control(id)->isEnabled()) << id;
    }

    ASSERT_NO_FATAL_FAILURE(NextOnSyntheticJaw());
    {
        SCOPED_TRACE("attachments, library material");
        EXPECT_FALSE(Control(1841)->isVisible()) << "Attach Occlusal Rim";
        EXPECT_TRUE(Usable(1829));
        EXPECT_EQ(Control<QLabel>(W::IdRimNote)->text().toStdString(),
                  StrPrintf(German(61361,
                                   "A bite rim needs the indication \"%s\" (step 1/9); the library materials "
                                   "have none.")
                                .c_str(),
                            NoBreak(UserDefinedEntry()).c_str()));
        ExpectWholeNote(W::IdRimNote);
        Shoot("attachments-library");
    }
}

}   // namespace
