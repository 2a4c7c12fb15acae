/*
 * Lets the user edit the application's settings in a form and stores them in memory and in the
 * profile. The controls are created and registered under ids first, then filled from m_Settings,
 * and from there on the code reaches them by id. Edits live in the controls until OK, which reads
 * and checks the numbers, switches the database folder (copying its files if asked), updates
 * m_Settings, writes the profile and has the main frame update its views. Resetting the dimensions
 * is the exception: it changes and saves settings at once, without waiting for OK.
 */
#include "app/COptionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "document/OrderFiles.h"
#include "platform/Services.h"
#include "resources/Strings.h"

using namespace orvena;
using orvena::ui::Ctl;

namespace {

// Looks the text up under the context "COptionDlg" at run time. Because the text arrives as a
// variable, Qt's extraction tool finds the literals only through the QT_TRANSLATE_NOOP around them
// at the calls, with the same context name.
QString Tr(const char* text) { return QCoreApplication::translate("COptionDlg", text); }

// Lowers the ASCII letters A to Z only, whatever the locale: ".KXO" becomes ".kxo", while umlauts
// and the bytes of multi-byte characters stay as they are.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Copies one file of the order folder, read at its name (a link there is
// refused like an unreadable file); an existing file of that name is never
// overwritten.
bool CopyOne(const std::filesystem::path& from, const std::filesystem::path& to)
{
    orvena::document::PendingFile file;
    bool exists = false;
    // PlaceNew runs only after a complete Copy, so a source that cannot be read puts nothing at
    // the target name. The value of exists goes no further; the caller learns just success or
    // failure.
    return file.Copy(to, from, orvena::document::PendingFile::SourceLink::Refuse) && file.PlaceNew(to, exists);
}

}   // namespace

// No setting is read here; the fields stay empty until OnInitDialog. The three browse buttons
// share OnBrowse and differ in the edit they fill and the title they show.
COptionDlg::COptionDlg(CORVAQtApp* app, QWidget* parent) : DialogBase(IDD, parent), m_pQtApp(app)
{
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("COptionDlg", "Options")));
    BuildControls();
    OnCommand(IDC_BROWSE_NEW_FOLDER,
              [this] { OnBrowse(IDC_NEW_FOLDER, resources::IDS_SELECT_DATABASE, "Select database folder:"); });
    OnCommand(IDC_BROWSE_IMPORT,
              [this] { OnBrowse(IDC_IMPORT_FOLDER, resources::IDS_SELECT_IMPORT_FOLDER, "Select import folder:"); });
    OnCommand(IDC_BROWSE_EXPORT,
              [this] { OnBrowse(IDC_EXPORT_FOLDER, resources::IDS_SELECT_EXPORT_FOLDER, "Select export folder:"); });
    OnCommand(IDC_OUTER_BEADING, [this] { OnOuterBeading(); });
    OnCommand(IDC_RESET_DIMENSIONS, [this] { OnResetDimensions(); });
}

COptionDlg::~COptionDlg() = default;

// Stacks one group box per topic. RegisterControl ties each input to the id by which OnInitDialog,
// OnOK and the button handlers find it later, so a control added without it is out of their reach.
void COptionDlg::BuildControls()
{
    auto* layout = new QVBoxLayout;
    // Puts the label in column 0 and the edit in column 1, which leaves column 2 of the row free
    // for a browse button or the unit "mm".
    auto addEdit = [this](QGridLayout* g, int row, const char* label, int id, bool enabled = true) {
        g->addWidget(new QLabel(Tr(label), this), row, 0);
        auto* e = new QLineEdit(this);
        e->setEnabled(enabled);
        e->setMinimumWidth(260);
        g->addWidget(e, row, 1);
        RegisterControl(id, e);
        return e;
    };
    auto addButton = [this](QGridLayout* g, int row, int column, const char* text, int id) {
        auto* b = new QPushButton(Tr(text), this);
        // In a dialog Qt makes push buttons auto-default, and Enter in an edit could then press a
        // browse button instead of OK.
        b->setAutoDefault(false);
        // The narrow width suits the "..." buttons; the reset button carries a full caption and
        // keeps its natural width.
        if (id != IDC_RESET_DIMENSIONS)
            b->setMaximumWidth(36);
        g->addWidget(b, row, column);
        RegisterControl(id, b);
        return b;
    };
    // A span of 2 lets a long caption run across the edit column; the default of 1 keeps column 1
    // free for an edit beside the check box.
    auto addCheck = [this](QGridLayout* g, int row, int column, const char* text, int id, int span = 1) {
        auto* c = new QCheckBox(Tr(text), this);
        g->addWidget(c, row, column, 1, span);
        RegisterControl(id, c);
        return c;
    };
    auto mm = [this](QGridLayout* g, int row, int column) {
        g->addWidget(new QLabel(Tr(QT_TRANSLATE_NOOP("COptionDlg", "mm")), this), row, column);
    };

    auto* rendering = new QGroupBox(Tr(QT_TRANSLATE_NOOP("COptionDlg", "Rendering")), this);
    auto* gr = new QGridLayout(rendering);
    addCheck(gr, 0, 0, QT_TRANSLATE_NOOP("COptionDlg", "Reduce object during change"), IDC_REDUCE, 2);
    addCheck(gr, 1, 0, QT_TRANSLATE_NOOP("COptionDlg", "Invert display colors (for screenshots)"), IDC_INVERSE, 2);
    addEdit(gr, 2, QT_TRANSLATE_NOOP("COptionDlg", "Reflection:"), IDC_REFLECTION);
    layout->addWidget(rendering);

    auto* database = new QGroupBox(Tr(QT_TRANSLATE_NOOP("COptionDlg", "Database Folder")), this);
    auto* gd = new QGridLayout(database);
    // For display only, hence disabled: the database folder changes through the New Folder field
    // when OK is pressed.
    addEdit(gd, 0, QT_TRANSLATE_NOOP("COptionDlg", "Current Folder:"), IDC_CURRENT_FOLDER, false);
    addEdit(gd, 1, QT_TRANSLATE_NOOP("COptionDlg", "New Folder:"), IDC_NEW_FOLDER);
    addButton(gd, 1, 2, QT_TRANSLATE_NOOP("COptionDlg", "..."), IDC_BROWSE_NEW_FOLDER);
    addCheck(gd, 2, 0, QT_TRANSLATE_NOOP("COptionDlg", "Copy Database:"), IDC_COPY_DATABASE);
    layout->addWidget(database);

    auto* folders = new QGroupBox(Tr(QT_TRANSLATE_NOOP("COptionDlg", "Other Folders")), this);
    auto* gf = new QGridLayout(folders);
    addEdit(gf, 0, QT_TRANSLATE_NOOP("COptionDlg", "Import Folder:"), IDC_IMPORT_FOLDER);
    addButton(gf, 0, 2, QT_TRANSLATE_NOOP("COptionDlg", "..."), IDC_BROWSE_IMPORT);
    addEdit(gf, 1, QT_TRANSLATE_NOOP("COptionDlg", "Export Folder:"), IDC_EXPORT_FOLDER);
    addButton(gf, 1, 2, QT_TRANSLATE_NOOP("COptionDlg", "..."), IDC_BROWSE_EXPORT);
    layout->addWidget(folders);

    auto* language = new QGroupBox(Tr(QT_TRANSLATE_NOOP("COptionDlg", "Language")), this);
    auto* gl = new QGridLayout(language);
    gl->addWidget(new QLabel(Tr(QT_TRANSLATE_NOOP("COptionDlg", "Language:")), this), 0, 0);
    auto* combo = new QComboBox(this);
    // The order of the items carries meaning: index 0 is English and index 1 German, the same
    // numbers that m_nLanguage holds. A new language must keep these positions and extend the
    // tests against 1 in OnInitDialog and OnOK.
    combo->addItem(resources::LoadString(resources::IDS_ENGLISH));
    combo->addItem(resources::LoadString(resources::IDS_GERMAN));
    gl->addWidget(combo, 0, 1);
    RegisterControl(IDC_LANGUAGE, combo);
    layout->addWidget(language);

    auto* construction = new QGroupBox(Tr(QT_TRANSLATE_NOOP("COptionDlg", "Construction")), this);
    auto* gc = new QGridLayout(construction);
    addCheck(gc, 0, 0, QT_TRANSLATE_NOOP("COptionDlg", "Remember Dimensions"), IDC_STORE_DIMENSIONS, 2);
    addButton(gc, 0, 2, QT_TRANSLATE_NOOP("COptionDlg", "Reset Dimensions"), IDC_RESET_DIMENSIONS);
    addCheck(gc, 1, 0, QT_TRANSLATE_NOOP("COptionDlg", "Automatic Saving"), IDC_AUTOSAVE, 2);
    addEdit(gc, 2, QT_TRANSLATE_NOOP("COptionDlg", "Transition Area:"), IDC_TRANSITION);
    mm(gc, 2, 2);
    addEdit(gc, 3, QT_TRANSLATE_NOOP("COptionDlg", "Fold Distance:"), IDC_FOLD_DISTANCE);
    mm(gc, 3, 2);
    addCheck(gc, 4, 0, QT_TRANSLATE_NOOP("COptionDlg", "Outer Beading:"), IDC_OUTER_BEADING);
    // Built by hand because the check box takes the place of the label that addEdit would put in
    // column 0.
    auto* beading = new QLineEdit(this);
    gc->addWidget(beading, 4, 1);
    RegisterControl(IDC_BEADING_THICKNESS, beading);
    mm(gc, 4, 2);
    addEdit(gc, 5, QT_TRANSLATE_NOOP("COptionDlg", "Import Reduction:"), IDC_IMPORT_REDUCTION);
    mm(gc, 5, 2);
    layout->addWidget(construction);

    Grid()->addLayout(layout, 0, 0);
    AddOkCancel();
}

bool COptionDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // Right edge on the active view's right edge, top one pixel above its top.
    if (QWidget* view = ActiveView())
        DockTo(view, Dock::TopRight);
    const CORVASettings& s = m_pQtApp->m_Settings;
    // A stored language other than 1 is shown as English.
    if (auto* combo = Control<QComboBox>(IDC_LANGUAGE))
        combo->setCurrentIndex(s.m_nLanguage == 1 ? 1 : 0);
    SetItemText(IDC_CURRENT_FOLDER, s.m_strArchivePath);
    // Starts empty on purpose: an empty field tells OnOK to keep the current database folder.
    SetItemText(IDC_NEW_FOLDER, "");
    SetItemText(IDC_IMPORT_FOLDER, s.m_strImportPath);
    SetItemText(IDC_EXPORT_FOLDER, s.m_strExportPath);
    // For this and the next three flags only the value 1 counts as on; OnOK writes back a plain 0
    // or 1.
    SetCheck(IDC_REDUCE, s.m_nReduce == 1 ? 1 : 0);
    SetCheck(IDC_INVERSE, s.m_nInverse == 1 ? 1 : 0);
    SetCheck(IDC_STORE_DIMENSIONS, s.m_nStoreDimensions == 1 ? 1 : 0);
    SetCheck(IDC_AUTOSAVE, s.m_nAutoSave == 1 ? 1 : 0);
    // Copying is a choice for one OK, not a setting, so the box starts unchecked each time.
    SetCheck(IDC_COPY_DATABASE, 0);
    // OnOK parses these texts again, so the decimals shown here are the precision it takes back
    // from an untouched field.
    SetItemText(IDC_REFLECTION, NumericLocale::Format("%.1f", s.m_fReflection));
    SetItemText(IDC_TRANSITION, NumericLocale::Format("%.2f", s.m_fTrayTransDist));
    SetItemText(IDC_FOLD_DISTANCE, NumericLocale::Format("%.2f", s.m_fDefFoldDistance));
    SetItemText(IDC_IMPORT_REDUCTION, NumericLocale::Format("%.3f", s.m_fDefImpRedTol));
    // One number holds both the switch and the thickness: a negative value means no outer beading.
    // So -1 gives an unchecked box and an empty, disabled field, while 2.5 gives a checked box and
    // "2.50"; 0 still counts as on.
    const bool beading = s.m_fBeadingOuterThickness >= 0.0f;
    SetCheck(IDC_OUTER_BEADING, beading ? 1 : 0);
    SetItemText(IDC_BEADING_THICKNESS, beading ? NumericLocale::Format("%.2f", s.m_fBeadingOuterThickness) : "");
    EnableControl(IDC_BEADING_THICKNESS, beading);
    return true;
}

// Only fills the edit; a folder is taken over when OK is pressed. If BrowseForFolder returns
// false, the edit keeps its text.
void COptionDlg::OnBrowse(int editId, int titleId, const char* englishTitle)
{
    std::string folder;
    if (m_pQtApp->BrowseForFolder(folder, m_pQtApp->GetString(titleId, englishTitle)))
        SetItemText(editId, folder);
}

// Keeps the thickness field enabled exactly while the box is checked, which matters because OnOK
// judges by the field's enabled state. Switching the beading off clears the number, and switching
// it on again starts at 2.5 mm, not at the former value.
void COptionDlg::OnOuterBeading()
{
    if (GetCheck(IDC_OUTER_BEADING)) {
        EnableControl(IDC_BEADING_THICKNESS, true);
        SetItemText(IDC_BEADING_THICKNESS, NumericLocale::Format("%.2f", 2.5));
    } else {
        SetItemText(IDC_BEADING_THICKNESS, "");
        EnableControl(IDC_BEADING_THICKNESS, false);
    }
}

// Puts the remembered construction dimensions back to fixed defaults. The values edited in this
// dialog (transition area, fold distance, beading, import reduction) are not among them, so no
// field has to be refreshed.
void COptionDlg::OnResetDimensions()
{
    CORVASettings& s = m_pQtApp->m_Settings;
    s.m_fDefSpacer = 0.0f;
    s.m_fDefThickness = 2.0f;
    s.m_fDefBorderThickness = 1.5f;
    s.m_fDefLocSpacer = 0.0f;
    s.m_fDefAlterBorderVal = 1.0f;
    s.m_fDefOkRetAreaDiameter = 2.0f;
    s.m_fDefOkRetAreaDistance = 1.0f;
    s.m_fDefOkRetAreaHeight = 2.5f;
    s.m_fHoleAreaInnerDiameter = 1.5f;
    s.m_fHoleAreaOuterDiameter = 1.5f;
    s.m_fHoleAreaDistance = 1.0f;
    s.m_fAddHolesInnerDiameter = 1.5f;
    s.m_fAddHolesOuterDiameter = 1.5f;
    s.m_fAddImplantHolesInnerDiameter = 3.0f;
    s.m_fAddImplantHolesOuterDiameter = 3.0f;
    s.m_fAddStopsDiameter = 5.0f;
    s.m_fBiteRimOccDistance = 0.0f;
    s.m_fBiteRimFrontWidth = 5.0f;
    s.m_fBiteRimLeftWidth = 10.0f;
    s.m_fBiteRimRightWidth = 10.0f;
    s.m_nBiteRimLeftDecrease = 1;
    s.m_nBiteRimRightDecrease = 1;
    s.m_fBiteRimNotchDistance = 10.0f;
    s.m_nBiteRimNotchType = 0;
    {
        // The braces confine the English number format to the saving; it ends before the message
        // is shown.
        NumericLocale::Scope english(NumericLocale::English);
        m_pQtApp->SaveTrayDefaults();
    }
    platform::Profile().Flush();
    platform::Ui().Message(m_pQtApp->GetString(resources::IDS_DIMENSIONS_RESET, "Dimensions resetted!"));
}

// Copies the .kxo files lying directly in the source folder, without subfolders, and then
// Index.tlb. The first failure ends the work and gives false; files copied up to then stay in the
// target. An empty source name means there is nothing to copy and counts as success.
bool COptionDlg::CopyDatabase(const std::string& fromFolder, const std::string& toFolder)
{
    m_pQtApp->SetStatusText(m_pQtApp->GetString(resources::IDS_COPY_DATABASE, "Copy database..."), 0);
    platform::WaitCursor wait;
    const std::filesystem::path from(fromFolder);
    const std::filesystem::path to(toFolder);
    int copied = 0;
    bool ok = true;
    std::error_code ec;
    std::vector<std::filesystem::path> archives;
    if (!fromFolder.empty())
        for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
            const std::string name = entry.path().filename().string();
            // More than 4 characters means that a name must stand before the extension: "a.kxo"
            // passes, ".kxo" does not. The length test also has to come first, since size() - 4
            // would wrap around for shorter names.
            if (entry.is_regular_file(ec) && name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".kxo")
                archives.push_back(entry.path());
        }
    // Directory iteration has no defined order; sorting makes the copy order, and so the point
    // where a failure stops it, repeatable.
    std::sort(archives.begin(), archives.end());
    for (const auto& archive : archives) {
        if (!CopyOne(archive, to / archive.filename())) {
            ok = false;
            break;
        }
        ++copied;
    }
    // A database without an index has none to copy.
    if (ok && !fromFolder.empty() && std::filesystem::exists(std::filesystem::symlink_status(from / "Index.tlb", ec))) {
        // symlink_status looks at the link itself, so even a dangling link named Index.tlb gets
        // here and is refused by CopyOne, rather than passing for a database without an index.
        if (CopyOne(from / "Index.tlb", to / "Index.tlb"))
            ++copied;
        else
            ok = false;
    }
    if (!ok)
        platform::Ui().Message(m_pQtApp->GetString(resources::IDS_ERROR_COPY_DATABASE, "Error copying database!"));
    // Logged after a failure too, with the files copied before it. The index counts as a file: 12
    // archives and the index give 13.
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d files copied\n", copied);
    m_pQtApp->SetStatusText(m_pQtApp->GetString(resources::IDS_READY, "Ready"), 0);
    return ok;
}

// Reads one field into value and reports a refusal at that field: notNumeric for text that does
// not parse, the permitted range for a number outside it. Since value may already be changed when
// the range test refuses, OnOK passes local variables and not the settings themselves.
bool COptionDlg::ReadNumber(int id, float& value, float minimum, float maximum, const std::string& notNumeric)
{
    if (!NumericLocale::ParseFloat(GetItemText(id), value)) {
        FailField(id, notNumeric);
        return false;
    }
    // Written as a negated "inside" test so that NaN is refused as well: each comparison with NaN
    // is false, and "value < minimum || value > maximum" would let it through. Both limits are
    // allowed values.
    if (!(value >= minimum && value <= maximum)) {
        FailField(id, orvena::ui::RangeText(minimum, maximum));
        return false;
    }
    return true;
}

// Works in a fixed order: check the numbers, change the folder, fill m_Settings, write the
// profile, update the views, close. Only a refused number returns early and leaves the dialog
// open.
void COptionDlg::OnOK()
{
    CORVASettings& s = m_pQtApp->m_Settings;

    // Every number is read and checked before anything is taken or done: a
    // refused OK leaves the settings, the folders and the database as they
    // were, and a second OK does not copy the database again.
    const std::string invalid = m_pQtApp->GetString(resources::IDS_INVALID_PARAMETERS, "Invalid parameters!");
    float reflection = 0.0f, transition = 0.0f, fold = 0.0f, beading = -1.0f, reduction = 0.0f;
    // Must be known before the chain below: with the beading off its field is empty and would fail
    // as not numeric, so it is skipped.
    const bool withBeading = FindControl(IDC_BEADING_THICKNESS)->isEnabled();
    // The || chain stops at the first field refused, so the user gets one message at a time, in
    // the order of the fields.
    if (!ReadNumber(IDC_REFLECTION, reflection, ReflectionMin, ReflectionMax, orvena::ui::NotNumericText()) ||
        !ReadNumber(IDC_TRANSITION, transition, TransitionMinMm, TransitionMaxMm, invalid) ||
        !ReadNumber(IDC_FOLD_DISTANCE, fold, FoldDistanceMinMm, FoldDistanceMaxMm, invalid) ||
        (withBeading && !ReadNumber(IDC_BEADING_THICKNESS, beading, BeadingMinMm, BeadingMaxMm, invalid)) ||
        !ReadNumber(IDC_IMPORT_REDUCTION, reduction, ImportReductionMinMm, ImportReductionMaxMm, invalid))
        return;

    const std::string newFolder = GetItemText(IDC_NEW_FOLDER);
    if (!newFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(newFolder, ec);
        // The result is judged by whether the folder is there now, since create_directories also
        // returns false for one that existed before. A plain file of that name ends in the message
        // below.
        if (std::filesystem::is_directory(newFolder, ec)) {
            // A failed copy keeps the old folder, so no order is left behind
            // in a database that lacks it.
            const bool copied = GetCheck(IDC_COPY_DATABASE) == 0 || CopyDatabase(s.m_strArchivePath, newFolder);
            // Also true when no copy was asked for: then only the path changes and the orders stay
            // in the old folder.
            if (copied)
                s.m_strArchivePath = newFolder;
        } else {
            // Only the change of folder is dropped; the other options are still taken and the
            // dialog closes.
            platform::Ui().Message(
                m_pQtApp->GetString(resources::IDS_CANNOT_CREATE_DATABASE, "Unable to create database folder"));
        }
    }

    s.m_strImportPath = GetItemText(IDC_IMPORT_FOLDER);
    s.m_strExportPath = GetItemText(IDC_EXPORT_FOLDER);
    s.m_nReduce = GetCheck(IDC_REDUCE) ? 1 : 0;
    s.m_nInverse = GetCheck(IDC_INVERSE) ? 1 : 0;

    if (reflection != s.m_fReflection) {
        s.m_fReflection = reflection;
        // The reflection is OpenGL state and needs a current context. A view without one loses
        // nothing, because CORVAViewWidget::initializeGL passes the stored setting to
        // SetupContext.
        if (m_pView && m_pView->MakeCurrent())
            COpenGLFunc::ApplyReflection(reflection);
    }

    int language = 0;
    if (auto* combo = Control<QComboBox>(IDC_LANGUAGE))
        language = combo->currentIndex() == 1 ? 1 : 0;
    // The old value is reduced to 0 or 1 as in OnInitDialog, so a stored value such as 7, shown as
    // English, does not count as a change when English is kept.
    if (language != (s.m_nLanguage == 1 ? 1 : 0))
        platform::Ui().Message(m_pQtApp->GetString(resources::IDS_LANGUAGE_CHANGED,
                                                   "Language will be changed after restart of application."));
    s.m_nLanguage = language;

    s.m_nStoreDimensions = GetCheck(IDC_STORE_DIMENSIONS) ? 1 : 0;
    s.m_fTrayTransDist = transition;
    s.m_fDefFoldDistance = fold;
    // Stores -1 for "no beading", the negative value by which OnInitDialog clears the box next
    // time.
    s.m_fBeadingOuterThickness = withBeading ? beading : -1.0f;
    s.m_nAutoSave = GetCheck(IDC_AUTOSAVE) ? 1 : 0;
    s.m_fDefImpRedTol = reduction;

    {
        // Numbers go into the profile in English form whatever the number format of the user
        // interface, so that a change of language does not alter how they read.
        NumericLocale::Scope english(NumericLocale::English);
        auto& p = platform::Profile();
        // Gives a decimal point and six decimals: 2.5 is stored as "2.500000".
        auto decimal = [](float v) { return NumericLocale::FormatIn(NumericLocale::English, "%f", v); };
        const char* settings = CORVASettings::SettingsSection;
        p.WriteString(settings, "ArchivePath", s.m_strArchivePath);
        p.WriteString(settings, "ImportPath", s.m_strImportPath);
        p.WriteString(settings, "ExportPath", s.m_strExportPath);
        p.WriteInt(settings, "Reduce", s.m_nReduce);
        p.WriteInt(settings, "Inverse", s.m_nInverse);
        // Not edited in this dialog but written along with the section, as a whole number: the
        // cast cuts off any fraction.
        p.WriteInt(settings, "DefaultPtSize", static_cast<int>(m_pQtApp->m_fDefaultPtSize));
        p.WriteString(settings, "Reflection", decimal(s.m_fReflection));
        p.WriteInt(settings, "Language", s.m_nLanguage);
        const char* tray = CORVASettings::TraySection;
        p.WriteInt(tray, "StoreDimensions", s.m_nStoreDimensions);
        p.WriteString(tray, "TrayTransDist", decimal(s.m_fTrayTransDist));
        p.WriteString(tray, "DefFoldDistance", decimal(s.m_fDefFoldDistance));
        p.WriteString(tray, "BeadingOuterThickness", decimal(s.m_fBeadingOuterThickness));
        p.WriteInt(tray, "AutoSave", s.m_nAutoSave);
        p.WriteString(tray, "DefImpRedTol", decimal(s.m_fDefImpRedTol));
        p.Flush();
    }
    // Comes after m_Settings is complete, so that views reading it while they update find the new
    // values.
    if (CMainFrame* frame = m_pQtApp->GetMainFrame())
        frame->UpdateAllViews(1);
    EndDialog(orvena::ui::IDOK);
}
