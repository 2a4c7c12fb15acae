/*
 * Shows a modal list of custom elements and passes import and delete requests to a logic object
 * that owns the data. After each request the list is rebuilt from the logic's lines, so the widget
 * holds no state of its own except the selection. That selection is copied into the logic just
 * before a deletion.
 */
#include "dialogs/CKerbixCustomizingForm.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>

namespace orvena::dialogs {

using orvena::ui::Ctl;
using orvena::ui::ToQString;

namespace {

std::string Tr(const char* text)
{
    // The call sites mark their literals with QT_TRANSLATE_NOOP because lupdate can't see text
    // passed in a variable; both contexts must match.
    return orvena::ui::ToStd(QCoreApplication::translate("CKerbixCustomizingDlg", text));
}

}   // namespace

CKerbixCustomizingForm::CKerbixCustomizingForm(CKerbixCustomizingDlg& logic, QWidget* parent)
    : DialogBase(CKerbixCustomizingDlg::IDD, parent), m_Logic(logic)
{
    setWindowTitle(QCoreApplication::translate("CKerbixCustomizingDlg", "Customizing"));
    AddControls({
        {CKerbixCustomizingDlg::IDC_ELEMENTS_LABEL, Ctl::Static,
         Tr(QT_TRANSLATE_NOOP("CKerbixCustomizingDlg", "Custom Elements:")), 0, 0, 1, 2},
        {CKerbixCustomizingDlg::IDC_ELEMENTS, Ctl::List, "", 1, 0, 1, 2},
        {CKerbixCustomizingDlg::IDC_IMPORT, Ctl::Button,
         Tr(QT_TRANSLATE_NOOP("CKerbixCustomizingDlg", "Import Elements")), 2, 0},
        {orvena::ui::IDCANCEL, Ctl::Button, Tr(QT_TRANSLATE_NOOP("CKerbixCustomizingDlg", "Close")), 2, 1},
    });
    if (auto* list = Control<QListWidget>(CKerbixCustomizingDlg::IDC_ELEMENTS))
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    OnCommand(CKerbixCustomizingDlg::IDC_IMPORT, [this] {
        m_Logic.OnImportElements();
        ShowList();
    });
}

bool CKerbixCustomizingForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    m_Logic.OnInitDialog();
    // Comes last, since it copies the lines as the logic holds them at that moment.
    ShowList();
    return true;
}

void CKerbixCustomizingForm::ShowList()
{
    auto* list = Control<QListWidget>(CKerbixCustomizingDlg::IDC_ELEMENTS);
    if (!list)
        return;
    list->clear();
    for (const std::string& line : m_Logic.m_Lines)
        list->addItem(ToQString(line));
}

void CKerbixCustomizingForm::DeleteSelectedElements()
{
    // Row numbers serve as indices because ShowList adds one item per line in the same order. With
    // rows 0 and 2 selected, the logic receives {0, 2}.
    m_Logic.m_Selection.clear();
    if (auto* list = Control<QListWidget>(CKerbixCustomizingDlg::IDC_ELEMENTS))
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                m_Logic.m_Selection.push_back(i);
    m_Logic.DeleteSelectedElements();
    ShowList();
}

void CKerbixCustomizingForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        DeleteSelectedElements();
        event->accept();
        return;
    }
    DialogBase::keyPressEvent(event);
}

void RunCustomizingDialog(QWidget* parent, std::function<void()> filesChanged)
{
    // Declared before the form, which keeps a reference to it, and so destroyed after it.
    CKerbixCustomizingDlg logic;
    logic.onFilesChanged = std::move(filesChanged);
    CKerbixCustomizingForm form(logic, parent);
    form.DoModal();
}

}   // namespace orvena::dialogs
