/*
 * Puts Qt widgets in front of a CCastNewOrderDlg, which holds the order data and does the work.
 * ToLogic copies the widgets into it and FromLogic copies its values and enabled states back. Each
 * import and OK must call ToLogic first so that the logic sees what the user typed. The Fields
 * table drives both the layout and the copying, so the two stay in step.
 */
#include "app/CCastNewOrderPanel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "document/CCastNewOrderDlg.h"

namespace {

using Dlg = CCastNewOrderDlg;

QString Tr(const char* text) { return QCoreApplication::translate("CCastNewOrderDlg", text); }

// Links a control id and its label to the string member of the logic that the control edits.
struct Field {
    int id;
    const char* label;
    std::string Dlg::*member;
};
// A new single-line field needs just an entry here. The labels are only marked for translation; Tr
// looks them up when the panel is built.
const Field Fields[] = {
    {Dlg::IDC_JOB_ID, QT_TRANSLATE_NOOP("CCastNewOrderDlg", "Job-ID:"), &Dlg::m_strJobId},
    {Dlg::IDC_PATIENT, QT_TRANSLATE_NOOP("CCastNewOrderDlg", "Patient:"), &Dlg::m_strPatient},
    {Dlg::IDC_DENTIST, QT_TRANSLATE_NOOP("CCastNewOrderDlg", "Dentist:"), &Dlg::m_strDentist},
    {Dlg::IDC_TECHNICIAN, QT_TRANSLATE_NOOP("CCastNewOrderDlg", "Technician:"), &Dlg::m_strTechnician},
    {Dlg::IDC_DATE, QT_TRANSLATE_NOOP("CCastNewOrderDlg", "Date:"), &Dlg::m_strDate},
};

}   // namespace

// The panel owns the logic and makes a default one when given null, so m_pLogic is set from here
// on.
CCastNewOrderPanel::CCastNewOrderPanel(QWidget* parent, std::unique_ptr<CCastNewOrderDlg> logic)
    : CCastNewOrderPanelBase(CCastNewOrderDlg::IDD, parent),
      m_pLogic(logic ? std::move(logic) : std::make_unique<CCastNewOrderDlg>())
{
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("CCastNewOrderDlg", "Create Order")));
    int row = 0;
    for (const Field& f : Fields) {
        Grid()->addWidget(new QLabel(Tr(f.label), this), row, 0);
        auto* edit = new QLineEdit(this);
        Grid()->addWidget(edit, row++, 1);
        RegisterControl(f.id, edit);
    }
    Grid()->addWidget(new QLabel(Tr(QT_TRANSLATE_NOOP("CCastNewOrderDlg", "Comment:")), this), row, 0, Qt::AlignTop);
    auto* comment = new QPlainTextEdit(this);
    comment->setFixedHeight(70);
    Grid()->addWidget(comment, row++, 1);
    RegisterControl(Dlg::IDC_COMMENT, comment);
    const struct {
        int id;
        const char* text;
        void (Dlg::*handler)();
    } buttons[] = {
        {Dlg::IDC_IMPORT_WORKING_MODEL, QT_TRANSLATE_NOOP("CCastNewOrderDlg", "Import Working Model"),
         &Dlg::OnImportWorkingModel},
        {Dlg::IDC_IMPORT_ANTAGONIST, QT_TRANSLATE_NOOP("CCastNewOrderDlg", "Import Antagonist"),
         &Dlg::OnImportAntagonist},
        {Dlg::IDC_IMPORT_WAX_UP, QT_TRANSLATE_NOOP("CCastNewOrderDlg", "Import Wax-Up"), &Dlg::OnImportWaxUp},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(Tr(b.text), this);
        // Without this, Enter in a line edit could press an import button, since Qt makes buttons
        // in a dialog auto-default.
        button->setAutoDefault(false);
        Grid()->addWidget(button, row++, 0, 1, 2);
        RegisterControl(b.id, button);
        // The handler is captured by value because the local buttons array is gone by the time the
        // button is pressed.
        OnCommand(b.id, [this, handler = b.handler] { Import(handler); });
    }
    AddOkCancel();
}

// Defined here, where CCastNewOrderDlg is a complete type, as unique_ptr needs to delete it.
CCastNewOrderPanel::~CCastNewOrderPanel() = default;

bool CCastNewOrderPanel::OnInitDialog()
{
    CCastNewOrderPanelBase::OnInitDialog();
    // The logic sets itself up first, so that FromLogic shows its initial values and enabled
    // states.
    m_pLogic->OnInitDialog();
    FromLogic();
    if (QWidget* view = ActiveView()) {
        MakeToolWindow();
        DockTo(view, Dock::TopRight);
    }
    return true;
}

void CCastNewOrderPanel::ToLogic()
{
    // The member pointer picks the string to fill, so the loop needs no case for each field.
    for (const Field& f : Fields)
        (*m_pLogic).*(f.member) = GetItemText(f.id);
    m_pLogic->m_strComment = orvena::ui::ToStd(Control<QPlainTextEdit>(Dlg::IDC_COMMENT)->toPlainText());
}

void CCastNewOrderPanel::FromLogic()
{
    for (const Field& f : Fields)
        SetItemText(f.id, (*m_pLogic).*(f.member));
    Control<QPlainTextEdit>(Dlg::IDC_COMMENT)->setPlainText(orvena::ui::ToQString(m_pLogic->m_strComment));
    EnableControl(Dlg::IDC_JOB_ID, m_pLogic->m_bJobIdEnabled);
    EnableControl(Dlg::IDC_DATE, m_pLogic->m_bDateEnabled);
    EnableControl(orvena::ui::IDOK, m_pLogic->m_bOkEnabled);
}

void CCastNewOrderPanel::Import(void (CCastNewOrderDlg::*handler)())
{
    // Typed text must reach the logic before the handler runs, because FromLogic afterwards
    // overwrites every field with the logic's values.
    ToLogic();
    // OK stays off while a working model is read.
    EnableControl(orvena::ui::IDOK, false);
    ((*m_pLogic).*handler)();
    // This also sets OK again from m_bOkEnabled, so the button comes back only if the logic allows
    // it.
    FromLogic();
}

void CCastNewOrderPanel::OnOK()
{
    // The fields are copied before the logic's OnOK, which would otherwise work with the values of
    // the last exchange.
    ToLogic();
    m_pLogic->OnOK();
    EndDialog(orvena::ui::IDOK);
}

void CCastNewOrderPanel::OnCancel()
{
    m_pLogic->OnCancel();
    EndDialog(orvena::ui::IDCANCEL);
}

void CCastNewOrderPanel::PostNcDestroy()
{
    // Only a panel that owns itself is deleted here. deleteLater waits for the event loop, so the
    // object survives the call that is still running on it.
    if (ownsItself)
        deleteLater();
}
