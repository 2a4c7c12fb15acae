/*
 * Puts a search mask and an order list in front of a logic object held by reference. Each user
 * action is first written to or called on that object, and Show then refills the list from its
 * rows, its selection mark and its OK flag. The constructor builds the widgets and hooks up their
 * handlers, while the first fill waits for OnInitDialog, after the logic has initialised itself.
 * The guard m_bShowing keeps selection signals raised during a refill from flowing back into the
 * logic. OK and a double click close the window only if the logic has set its end result to IDOK.
 */
#include "app/CCastOpenOrderPanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "document/CCastOpenOrderDlg.h"

namespace {

using Dlg = CCastOpenOrderDlg;

// The context must be the one used in the QT_TRANSLATE_NOOP marks around the literals, otherwise
// the lookup finds no translation and returns the source text.
QString Tr(const char* text) { return QCoreApplication::translate("CCastOpenOrderDlg", text); }

// The mask fields in the order of the template, with the logic's member each fills.
struct MaskField {
    int id;
    const char* label;
    std::string Dlg::*member;
};
// The order sets the place in the grid, three label and field pairs to a row. The state box is
// added after the date, so the rows read Job-ID, Patient, Dentist; then Technician, Creation Date,
// Processing State; then Comment.
const MaskField MaskFields[] = {
    {Dlg::IDC_JOB_ID, QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Job-ID:"), &Dlg::m_strJobIdFilter},
    {Dlg::IDC_PATIENT, QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Patient:"), &Dlg::m_strPatientFilter},
    {Dlg::IDC_DENTIST, QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Dentist:"), &Dlg::m_strDentistFilter},
    {Dlg::IDC_TECHNICIAN, QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Technician:"), &Dlg::m_strTechnicianFilter},
    {Dlg::IDC_DATE, QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Creation Date:"), &Dlg::m_strDateFilter},
    {Dlg::IDC_COMMENT, QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Comment:"), &Dlg::m_strCommentFilter},
};
// The position in this array is the combo box index that goes into m_nStateFilter: 0 for
// Constructing, 1 for Exported, 2 for All states, and -1 while nothing is chosen. The logic gets
// the texts in the same order.
const char* const StateTexts[] = {QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Constructing"),
                                  QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Exported"),
                                  QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "All states")};

}   // namespace

CCastOpenOrderPanel::CCastOpenOrderPanel(CCastOpenOrderDlg& logic, QWidget* parent)
    : DialogBase(CCastOpenOrderDlg::IDD, parent), m_logic(logic)
{
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Open Order")));
    // The logic belongs to the caller and may already hold texts from an earlier panel, so they
    // are replaced and not appended to.
    m_logic.m_StateTexts.clear();
    for (const char* text : StateTexts)
        m_logic.m_StateTexts.push_back(orvena::ui::ToStd(Tr(text)));

    auto* mask = new QGroupBox(Tr(QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Search Mask")), this);
    auto* grid = new QGridLayout(mask);
    int row = 0, column = 0;
    const auto place = [&](const char* label, QWidget* field) {
        grid->addWidget(new QLabel(Tr(label), mask), row, column);
        grid->addWidget(field, row, column + 1);
        column += 2;
        if (column == 6) {
            column = 0;
            ++row;
        }
    };
    for (const MaskField& f : MaskFields) {
        auto* edit = new QLineEdit(mask);
        place(f.label, edit);
        RegisterControl(f.id, edit);
        // The table entry and the edit pointer are captured by value because the handler outlives
        // this loop. The new text is stored before FilterChanged, so the logic filters with the
        // current value.
        OnCommand(f.id, [this, f, edit] {
            m_logic.*(f.member) = orvena::ui::ToStd(edit->text());
            FilterChanged(f.id);
        });
        if (f.id == Dlg::IDC_DATE) {
            auto* state = new QComboBox(mask);
            for (const char* text : StateTexts)
                state->addItem(Tr(text));
            // Adding the first item to an empty combo box selects it, so the blank state has to be
            // set after the items.
            state->setCurrentIndex(-1);
            place(QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Processing State:"), state);
            RegisterControl(Dlg::IDC_STATE, state);
            OnCommand(Dlg::IDC_STATE, [this, state] {
                m_logic.m_nStateFilter = state->currentIndex();
                FilterChanged(Dlg::IDC_STATE);
            });
        }
    }
    auto* clear = new QPushButton(Tr(QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Clear Fields")), mask);
    grid->addWidget(clear, row, 6, 1, 2);
    RegisterControl(Dlg::IDC_CLEAR_FIELDS, clear);
    OnCommand(Dlg::IDC_CLEAR_FIELDS, [this] {
        m_logic.OnClearFields();
        for (const MaskField& f : MaskFields) {
            auto* edit = Control<QLineEdit>(f.id);
            // The logic has already cleared its fields. Blocking the signals keeps the emptied
            // widgets from starting a filter run each; the single Show below refreshes the list.
            const QSignalBlocker quiet(edit);
            edit->clear();
        }
        auto* state = Control<QComboBox>(Dlg::IDC_STATE);
        const QSignalBlocker quiet(state);
        state->setCurrentIndex(-1);
        Show(true);
    });
    Grid()->addWidget(mask, 0, 0);
    Grid()->addWidget(new QLabel(Tr(QT_TRANSLATE_NOOP("CCastOpenOrderDlg", "Available Orders:")), this), 1, 0);

    auto* list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setColumnCount(Dlg::ColumnCount);
    QStringList titles;
    for (const std::string& t : m_logic.m_ColumnTitles)
        titles << orvena::ui::ToQString(t);
    list->setHeaderLabels(titles);
    list->header()->setSectionsClickable(true);
    list->header()->setStretchLastSection(false);
    list->setMinimumSize(720, 260);
    list->installEventFilter(this);
    // The columns share the width the list gets once it is laid out.
    list->viewport()->installEventFilter(this);
    Grid()->addWidget(list, 2, 0);
    Grid()->setRowStretch(2, 1);
    RegisterControl(Dlg::IDC_LIST, list);
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_logic.OnHeaderClick(column);
        Show(false);
    });
    // With no current item the index is -1, which marks no row. Without the guard, emptying the
    // list in Show could overwrite the mark before Show has read it.
    connect(list, &QTreeWidget::currentItemChanged, this, [this, list] {
        if (!m_bShowing)
            m_logic.m_nSelectionMark = list->indexOfTopLevelItem(list->currentItem());
    });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] {
        m_logic.OnListDblClk();
        if (m_logic.m_nEndResult == orvena::ui::IDOK)
            EndDialog(orvena::ui::IDOK);
    });
    AddOkCancel();
}

QTreeWidget* CCastOpenOrderPanel::List() const { return Control<QTreeWidget>(Dlg::IDC_LIST); }

bool CCastOpenOrderPanel::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The logic must initialise before Show, which reads its rows, mark and OK flag.
    m_logic.OnInitDialog();
    Show(true);
    return true;
}

void CCastOpenOrderPanel::OnOK()
{
    m_logic.OnOpenSelected();
    if (m_logic.m_nEndResult == orvena::ui::IDOK)
        EndDialog(orvena::ui::IDOK);
}

void CCastOpenOrderPanel::FilterChanged(int controlId)
{
    m_logic.OnFilterChanged(controlId);
    // Typing goes on in the field: the list does not take the focus.
    Show(false);
}

void CCastOpenOrderPanel::Show(bool focusList)
{
    QTreeWidget* list = List();
    m_bShowing = true;
    list->clear();
    QList<QTreeWidgetItem*> items;
    for (const auto& row : m_logic.m_Rows) {
        QStringList texts;
        for (const std::string& t : m_logic.RowTexts(row))
            texts << orvena::ui::ToQString(t);
        items << new QTreeWidgetItem(texts);
    }
    list->addTopLevelItems(items);
    const int mark = m_logic.m_nSelectionMark;
    // A mark outside the rows, such as -1 or 3 in a list of three, leaves the list without a
    // selection set here.
    if (mark >= 0 && mark < list->topLevelItemCount()) {
        list->setCurrentItem(list->topLevelItem(mark));
        list->scrollToItem(list->topLevelItem(mark));
    }
    m_bShowing = false;
    EnableControl(orvena::ui::IDOK, m_logic.m_bOkEnabled);
    FitColumns();
    if (focusList && !m_logic.m_Rows.empty())
        list->setFocus();
}

void CCastOpenOrderPanel::FitColumns()
{
    QTreeWidget* list = List();
    // The viewport width leaves out the vertical scroll bar. The horizontal bar is switched off,
    // so columns wider than this would be cut off.
    m_logic.FitColumns(list->viewport()->width());
    for (int c = 0; c < Dlg::ColumnCount; ++c)
        list->setColumnWidth(c, m_logic.m_ColumnWidths[static_cast<size_t>(c)]);
}

void CCastOpenOrderPanel::resizeEvent(QResizeEvent* event)
{
    DialogBase::resizeEvent(event);
    FitColumns();
}

bool CCastOpenOrderPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List()->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    if (watched == List() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The logic needs the focused control and the marked row before it handles the key. The
        // list is refilled only if it returns true, but the key is consumed either way.
        m_logic.m_nFocusControl = Dlg::IDC_LIST;
        m_logic.m_nSelectionMark = List()->indexOfTopLevelItem(List()->currentItem());
        if (m_logic.OnDeleteKey())
            Show(true);
        return true;
    }
    return DialogBase::eventFilter(watched, event);
}

int CCastOpenOrderPanel::Run(CCastOpenOrderDlg& logic)
{
    // The panel lives on the stack for the length of the modal loop, and results stay in the
    // caller's logic object.
    CCastOpenOrderPanel panel(logic, MainWindow());
    return panel.DoModal();
}
