/*
 * Builds dialogs from control specifications, moves values between widgets and bound members, and
 * runs the dialogs modally or modelessly. Widgets are registered by id, and handlers and bindings
 * refer to that id, which is looked up at each exchange. OnInitDialog fills the widgets from the
 * members; OK reads them back and ends the dialog only when no binding fails. Both ways of running
 * finish with OnDestroy and then PostNcDestroy. A dialog can also dock to a view, and static
 * queries tell that view which part of it is covered.
 */
#include "platform_qt/DialogBase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Hooks.h"
#include "core/NumericLocale.h"
#include "platform/Services.h"

namespace orvena::ui {
namespace {

// A function-local static exists from its first use on, whatever the start-up order of other
// static objects. The QPointer turns null by itself when the window is deleted, so MainWindow()
// does not return a dangling pointer.
QPointer<QWidget>& MainWindowRef()
{
    static QPointer<QWidget> w;
    return w;
}

// Held in the same way; an empty function means that no lookup was installed, which ActiveView()
// reports.
std::function<QWidget*()>& ActiveViewLookupRef()
{
    static std::function<QWidget*()> f;
    return f;
}

QStringList Items(const std::string& text)
{
    // Splitting an empty string would yield one empty entry, so a combo or list without text would
    // start with a blank line.
    if (text.empty())
        return {};
    return ToQString(text).split(QLatin1Char('\n'));
}

// "OK" and "Cancel" are Qt's own button texts: shown in the language of Qt's
// catalogue, like the buttons of Qt's message boxes and file dialogs.
QString ButtonText(const std::string& text)
{
    if (text == "OK" || text == "Cancel")
        return QCoreApplication::translate("QPlatformTheme", text.c_str());
    return ToQString(text);
}

}   // namespace

QString ToQString(const std::string& text) { return QString::fromStdString(text); }
std::string ToStd(const QString& text) { return text.toStdString(); }
// The id becomes the object name, so control 12 is called ctl_12.
QString ControlName(int id) { return QStringLiteral("ctl_%1").arg(id); }

DialogBase::DialogBase(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId)
{
    setObjectName(QStringLiteral("dlg_%1").arg(templateId));
}

DialogBase::~DialogBase() = default;

// ---- controls ------------------------------------------------------------------

QVBoxLayout* DialogBase::MainLayout()
{
    // Made on first need: a dialog that gives its controls rectangles and does not call
    // AddOkCancel stays without a layout and sets its own size.
    if (!m_mainLayout) {
        m_mainLayout = new QVBoxLayout(this);
        m_mainLayout->setSizeConstraint(QLayout::SetDefaultConstraint);
    }
    return m_mainLayout;
}

QGridLayout* DialogBase::Grid()
{
    if (!m_grid) {
        m_grid = new QGridLayout;
        MainLayout()->addLayout(m_grid);
    }
    return m_grid;
}

// Creates the widget, places it and registers it last, so the text and range set here reach no
// command handler. The widget is a child of the dialog, which deletes it. How the text is used
// depends on the type: combos and lists take one entry per line, while sliders, spin boxes and
// progress bars ignore it and take the range instead.
QWidget* DialogBase::AddControl(const ControlSpec& spec)
{
    const QString text = ToQString(spec.text);
    QWidget* w = nullptr;
    switch (spec.type) {
    case Ctl::Static:
        w = new QLabel(text, this);
        break;
    case Ctl::Edit:
        w = new QLineEdit(text, this);
        break;
    case Ctl::ReadOnlyEdit: {
        auto* e = new QLineEdit(text, this);
        e->setReadOnly(true);
        w = e;
        break;
    }
    case Ctl::MultiLine: {
        auto* e = new QPlainTextEdit(text, this);
        e->setReadOnly(true);
        w = e;
        break;
    }
    case Ctl::Button:
    case Ctl::DefButton: {
        auto* b = new QPushButton(ButtonText(spec.text), this);
        // Push buttons in a QDialog are auto-default, so a focused one would take the Enter key.
        // Switched off, Enter goes to the button marked as default.
        b->setAutoDefault(false);
        if (spec.type == Ctl::DefButton)
            b->setDefault(true);
        w = b;
        break;
    }
    case Ctl::Check:
    case Ctl::Check3: {
        auto* c = new QCheckBox(text, this);
        c->setTristate(spec.type == Ctl::Check3);
        w = c;
        break;
    }
    case Ctl::Radio:
        w = new QRadioButton(text, this);
        break;
    case Ctl::Combo: {
        auto* c = new QComboBox(this);
        c->addItems(Items(spec.text));
        w = c;
        break;
    }
    case Ctl::List: {
        auto* l = new QListWidget(this);
        l->addItems(Items(spec.text));
        w = l;
        break;
    }
    case Ctl::Group:
        w = new QGroupBox(text, this);
        break;
    case Ctl::Slider: {
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setRange(spec.minimum, spec.maximum);
        w = s;
        break;
    }
    case Ctl::Spin: {
        auto* s = new QSpinBox(this);
        s->setRange(spec.minimum, spec.maximum);
        w = s;
        break;
    }
    case Ctl::Progress: {
        auto* p = new QProgressBar(this);
        p->setRange(spec.minimum, spec.maximum);
        w = p;
        break;
    }
    }
    // A rectangle is valid only with a positive width and height; without one the control goes
    // into the grid.
    if (spec.rect.isValid()) {
        w->setGeometry(spec.rect);
    } else {
        // A negative row means the next free one. A control in row 2 spanning 2 rows sets that to
        // 4, and a later one in a lower row does not move it back.
        const int row = spec.row >= 0 ? spec.row : m_nextRow;
        Grid()->addWidget(w, row, spec.column, spec.rowSpan, spec.columnSpan);
        m_nextRow = std::max(m_nextRow, row + spec.rowSpan);
    }
    // Id 0 is for fixed captions: they are shown but cannot be found, bound or given a handler.
    if (spec.id != 0)
        RegisterControl(spec.id, w);
    return w;
}

void DialogBase::AddControls(std::initializer_list<ControlSpec> specs)
{
    for (const ControlSpec& s : specs)
        AddControl(s);
}

void DialogBase::AddOkCancel(const std::string& okText, const std::string& cancelText)
{
    // Makes the grid now if no control has done so, so that it lies above the button row and
    // controls added later still appear over the buttons.
    Grid();
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(ButtonText(okText), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ButtonText(cancelText), this);
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    MainLayout()->addLayout(row);
    RegisterControl(IDOK, ok);
    RegisterControl(IDCANCEL, cancel);
}

// Makes a widget reachable by id and connects its signal. A second widget under the same id
// replaces the first for lookups, but signals of the first keep firing that id.
void DialogBase::RegisterControl(int id, QWidget* widget)
{
    if (!widget)
        return;
    widget->setObjectName(ControlName(id));
    m_controls[id] = widget;
    ConnectCommand(id, widget);
}

// Unknown ids give null. The setters and getters rely on this and do nothing, or return an empty
// value, for a control the dialog does not have.
QWidget* DialogBase::FindControl(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

// Routes the one signal that counts as the command of each widget type. Buttons with IDOK or
// IDCANCEL go straight to OnOK and OnCancel, so a click on them runs no handler added with
// OnCommand. Labels, multi-line boxes, groups and progress bars have no branch and send nothing.
void DialogBase::ConnectCommand(int id, QWidget* widget)
{
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
        if (id == IDOK)
            connect(b, &QAbstractButton::clicked, this, [this] { OnOK(); });
        else if (id == IDCANCEL)
            connect(b, &QAbstractButton::clicked, this, [this] { OnCancel(); });
        else
            connect(b, &QAbstractButton::clicked, this, [this, id] { Fire(id); });
    } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
        // activated is sent only for a choice by the user, so filling the combo from its member
        // runs no handler.
        connect(c, &QComboBox::activated, this, [this, id] { Fire(id); });
    } else if (auto* e = qobject_cast<QLineEdit*>(widget)) {
        // textChanged also reports text set by the program. UpdateData(false) therefore runs these
        // handlers while it is still filling, when fields bound later do not yet show their
        // values. The same holds for lists, sliders and spin boxes whose value is set in code.
        connect(e, &QLineEdit::textChanged, this, [this, id] { Fire(id); });
    } else if (auto* l = qobject_cast<QListWidget*>(widget)) {
        connect(l, &QListWidget::itemSelectionChanged, this, [this, id] { Fire(id); });
    } else if (auto* s = qobject_cast<QSlider*>(widget)) {
        connect(s, &QSlider::valueChanged, this, [this, id] { Fire(id); });
    } else if (auto* sp = qobject_cast<QSpinBox*>(widget)) {
        connect(sp, &QSpinBox::valueChanged, this, [this, id] { Fire(id); });
    }
}

// Handlers add up: a second one for the same id runs after the first instead of replacing it.
void DialogBase::OnCommand(int id, std::function<void()> handler) { m_commands[id].push_back(std::move(handler)); }

void DialogBase::Fire(int id)
{
    auto it = m_commands.find(id);
    if (it == m_commands.end())
        return;
    const auto handlers = it->second;   // a handler may register further ones
    for (const auto& h : handlers)
        if (h)
            h();
}

// Tries the widget types in turn; qobject_cast gives null for a null widget, so an unknown id
// falls through all of them. A combo that is not editable selects the entry with this text and
// keeps its choice when there is none.
void DialogBase::SetItemText(int id, const std::string& text)
{
    QWidget* w = FindControl(id);
    const QString t = ToQString(text);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(t);
}

// The counterpart of SetItemText; it gives an empty string for unknown ids and for types without a
// single text, such as lists.
std::string DialogBase::GetItemText(int id) const
{
    QWidget* w = FindControl(id);
    if (auto* l = qobject_cast<QLabel*>(w))
        return ToStd(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return ToStd(e->text());
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return ToStd(p->toPlainText());
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return ToStd(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return ToStd(g->title());
    if (auto* c = qobject_cast<QComboBox*>(w))
        return ToStd(c->currentText());
    return {};
}

void DialogBase::EnableControl(int id, bool enable)
{
    if (QWidget* w = FindControl(id))
        w->setEnabled(enable);
}

void DialogBase::ShowControl(int id, bool show)
{
    if (QWidget* w = FindControl(id))
        w->setVisible(show);
}

void DialogBase::SetCheck(int id, int state)
{
    // A check box is also a QAbstractButton, so it must be tested first or its third state would
    // be lost. State 2 is partly checked, any other nonzero value is checked.
    if (auto* c = Control<QCheckBox>(id))
        c->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
    else if (auto* b = Control<QAbstractButton>(id))
        b->setChecked(state != 0);
}

// Returns the same 0, 1 and 2 that SetCheck takes; a missing control counts as unchecked.
int DialogBase::GetCheck(int id) const
{
    if (auto* c = Control<QCheckBox>(id))
        return c->checkState() == Qt::PartiallyChecked ? 2 : c->checkState() == Qt::Checked ? 1 : 0;
    if (auto* b = Control<QAbstractButton>(id))
        return b->isChecked() ? 1 : 0;
    return 0;
}

// ---- data exchange -------------------------------------------------------------

void DialogBase::AddBinding(Binding b) { m_bindings.push_back(std::move(b)); }

// The binding stores the address of the member, so the member must live and stay in place as long
// as data is exchanged. The false says that there is no range; the two zeros after it are not
// limits.
void DialogBase::BindFloat(int id, float& member, const char* format)
{
    AddBinding({id, BindKind::Float, &member, false, 0.0, 0.0, format, {}, {}, 0.0});
}

void DialogBase::BindFloat(int id, float& member, double minimum, double maximum, const char* format)
{
    AddBinding({id, BindKind::Float, &member, true, minimum, maximum, format, {}, {}, 0.0});
}

void DialogBase::BindDouble(int id, double& member, const char* format)
{
    AddBinding({id, BindKind::Double, &member, false, 0.0, 0.0, format, {}, {}, 0.0});
}

void DialogBase::BindDouble(int id, double& member, double minimum, double maximum, const char* format)
{
    AddBinding({id, BindKind::Double, &member, true, minimum, maximum, format, {}, {}, 0.0});
}

void DialogBase::BindInt(int id, int& member)
{
    AddBinding({id, BindKind::Int, &member, false, 0, 0, "%d", {}, {}, 0});
}

void DialogBase::BindInt(int id, int& member, int minimum, int maximum)
{
    // The limits are kept as double for all numeric kinds; a double holds any 32-bit integer
    // exactly.
    AddBinding({id, BindKind::Int, &member, true, double(minimum), double(maximum), "%d", {}, {}, 0});
}

// The member is an int so that the third state, 2, survives the exchange; BindBool folds it into
// true.
void DialogBase::BindCheck(int id, int& member)
{
    AddBinding({id, BindKind::Check, &member, false, 0, 0, "", {}, {}, 0});
}
void DialogBase::BindBool(int id, bool& member)
{
    AddBinding({id, BindKind::Bool, &member, false, 0, 0, "", {}, {}, 0});
}
void DialogBase::BindText(int id, std::string& member)
{
    AddBinding({id, BindKind::Text, &member, false, 0, 0, "", {}, {}, 0});
}
// Also serves list widgets, where the index is the current row.
void DialogBase::BindComboIndex(int id, int& member)
{
    AddBinding({id, BindKind::ComboIndex, &member, false, 0, 0, "", {}, {}, 0});
}

// Unlike the other bindings this one looks its buttons up at once, so they must have been added
// before. The position in the list is the value of the member: with three ids, the last one stands
// for 2.
void DialogBase::BindRadio(std::vector<int> ids, int& member)
{
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int id : ids)
        if (auto* b = Control<QAbstractButton>(id))
            group->addButton(b);
    // Braced initialisers are evaluated from left to right, so the first id is read before the
    // list is moved. It stands for the whole group: if that control is missing, UpdateData skips
    // the binding.
    AddBinding({ids.empty() ? 0 : ids.front(), BindKind::Radio, &member, false, 0, 0, "", std::move(ids), {}, 0});
}

// Copies in binding order, from members to widgets with false and back with true. Saving stops at
// the first field that fails, after its message; members bound before it are already written and
// later ones are not. The members therefore count as input only after IDOK.
bool DialogBase::UpdateData(bool saveAndValidate)
{
    for (Binding& b : m_bindings) {
        QWidget* w = FindControl(b.id);
        if (!w)
            continue;
        if (saveAndValidate) {
            if (!SaveBinding(b))
                return false;
            continue;
        }
        switch (b.kind) {
        case BindKind::Float:
        case BindKind::Double:
        case BindKind::Int: {
            const double v = b.kind == BindKind::Float    ? double(*static_cast<float*>(b.member))
                             : b.kind == BindKind::Double ? *static_cast<double*>(b.member)
                                                          : double(*static_cast<int*>(b.member));
            const std::string text = b.kind == BindKind::Int ? NumericLocale::Format("%d", *static_cast<int*>(b.member))
                                                             : NumericLocale::Format(b.format, v);
            // Remembers what the field shows and the exact value behind it, for SaveBinding. This
            // comes before SetItemText, because setting the text can run a handler that saves at
            // once and needs the new pair.
            b.shownText = ToQString(text);
            b.shownValue = v;
            SetItemText(b.id, text);
            break;
        }
        case BindKind::Check:
            SetCheck(b.id, *static_cast<int*>(b.member));
            break;
        case BindKind::Bool:
            SetCheck(b.id, *static_cast<bool*>(b.member) ? 1 : 0);
            break;
        case BindKind::Text:
            SetItemText(b.id, *static_cast<std::string*>(b.member));
            break;
        case BindKind::ComboIndex:
            // A combo takes -1 as no selection, and SaveBinding returns -1 for it again.
            if (auto* c = qobject_cast<QComboBox*>(w))
                c->setCurrentIndex(*static_cast<int*>(b.member));
            else if (auto* l = qobject_cast<QListWidget*>(w))
                l->setCurrentRow(*static_cast<int*>(b.member));
            break;
        case BindKind::Radio: {
            const int index = *static_cast<int*>(b.member);
            // The checked button of an exclusive group ignores setChecked(false); it is released
            // when another one is checked. An index outside the list thus leaves the present
            // choice as it is.
            for (size_t i = 0; i < b.radioIds.size(); ++i)
                if (auto* r = Control<QAbstractButton>(b.radioIds[i]))
                    r->setChecked(static_cast<int>(i) == index);
            break;
        }
        }
    }
    return true;
}

bool DialogBase::SaveBinding(Binding& b)
{
    QWidget* w = FindControl(b.id);
    switch (b.kind) {
    case BindKind::Float:
    case BindKind::Double:
    case BindKind::Int: {
        const QString text = QString::fromStdString(GetItemText(b.id));
        double value = 0.0;
        // With a two-decimal format, 0.12345 is shown as 0.12; if the text is unchanged, 0.12345
        // is kept. Integers are shown in full, so parsing them again loses nothing.
        if (b.kind != BindKind::Int && text == b.shownText) {
            // Untouched: keep the exact value rather than its shown digits.
            value = b.shownValue;
        } else if (b.kind == BindKind::Float) {
            float f = 0.0f;
            if (!NumericLocale::ParseFloat(ToStd(text), f)) {
                FailField(b.id, NotNumericText());
                return false;
            }
            value = f;
        } else if (b.kind == BindKind::Double) {
            if (!NumericLocale::ParseDouble(ToStd(text), value)) {
                FailField(b.id, NotNumericText());
                return false;
            }
        } else {
            int n = 0;
            if (!NumericLocale::ParseInt(ToStd(text), n)) {
                FailField(b.id, NotNumericText());
                return false;
            }
            value = n;
        }
        if (b.kind == BindKind::Float)
            *static_cast<float*>(b.member) = static_cast<float>(value);
        else if (b.kind == BindKind::Double)
            *static_cast<double*>(b.member) = value;
        else
            *static_cast<int*>(b.member) = static_cast<int>(value);
        // Both limits are allowed values: with 0 to 1000, 1000 passes and 1000.5 brings the
        // message and keeps the dialog open.
        if (b.hasRange && (value < b.minimum || value > b.maximum)) {
            FailField(b.id, RangeText(b.minimum, b.maximum));
            return false;
        }
        return true;
    }
    case BindKind::Check:
        *static_cast<int*>(b.member) = GetCheck(b.id);
        return true;
    case BindKind::Bool:
        *static_cast<bool*>(b.member) = GetCheck(b.id) != 0;
        return true;
    case BindKind::Text:
        *static_cast<std::string*>(b.member) = GetItemText(b.id);
        return true;
    case BindKind::ComboIndex:
        if (auto* c = qobject_cast<QComboBox*>(w))
            *static_cast<int*>(b.member) = c->currentIndex();
        else if (auto* l = qobject_cast<QListWidget*>(w))
            *static_cast<int*>(b.member) = l->currentRow();
        return true;
    case BindKind::Radio: {
        // Stays -1 when no button of the group is checked.
        int index = -1;
        for (size_t i = 0; i < b.radioIds.size(); ++i)
            if (auto* r = Control<QAbstractButton>(b.radioIds[i]); r && r->isChecked())
                index = static_cast<int>(i);
        *static_cast<int*>(b.member) = index;
        return true;
    }
    }
    return true;
}

std::string NotNumericText() { return ToStd(QCoreApplication::translate("DialogBase", NotNumericMessage)); }

std::string RangeText(double minimum, double maximum)
{
    // The catalogue's text keeps the two "%.3f" of the English one; the
    // numbers are put in here rather than through a translated format.
    std::string text = ToStd(QCoreApplication::translate("DialogBase", RangeMessageFormat));
    // Each pass fills the first placeholder left, so the minimum goes into the first and the
    // maximum into the second. The 4 is the length of the placeholder. A translation with fewer of
    // them ends the loop early and is shown as it is.
    for (const double bound : {minimum, maximum}) {
        const size_t at = text.find("%.3f");
        if (at == std::string::npos)
            break;
        text.replace(at, 4, NumericLocale::Format("%.3f", bound));
    }
    return text;
}

// The message comes first because its window takes the focus; afterwards the field gets it, with
// its text selected so that typing replaces it.
void DialogBase::FailField(int id, const std::string& message)
{
    ShowMessage(message);
    if (QWidget* w = FindControl(id)) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
    }
}

void DialogBase::ShowMessage(const std::string& text)
{
    orvena::platform::Ui().Message(text, orvena::platform::MsgButtons::Ok);
}

// ---- lifetime --------------------------------------------------------------------

bool DialogBase::OnInitDialog()
{
    // Overrides call this first and then work on the filled controls. The return value is not used
    // by DoModal or Create.
    UpdateData(false);
    return true;
}

void DialogBase::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void DialogBase::OnCancel() { EndDialog(IDCANCEL); }

// QDialog calls reject for the Escape key and the close button, so these take the same way as
// Cancel. EndDialog finishes with done() and not with accept or reject, which would lead back
// here.
void DialogBase::accept() { OnOK(); }
void DialogBase::reject() { OnCancel(); }

// Opens the dialog, waits for its end and then destroys it. The flags are reset first, so the same
// object can be run again.
int DialogBase::DoModal()
{
    m_destroyed = false;
    m_modal = true;
    m_pendingResult = 0;
    setModal(true);
    OnInitDialog();
    // OnInitDialog may already have ended the dialog; the event loop is then not entered and the
    // window does not appear.
    int result = m_pendingResult;
    if (!result) {
        m_inExec = true;
        result = exec();
        m_inExec = false;
    }
    m_modal = false;
    // The flag is set before the virtual calls, so a DestroyWindow from inside them returns at
    // once. After PostNcDestroy only the local result is used.
    if (!m_destroyed) {
        m_destroyed = true;
        OnDestroy();
        PostNcDestroy();
    }
    // Any result other than IDOK counts as cancel, so a caller needs to test for IDOK alone.
    return result == IDOK ? IDOK : IDCANCEL;
}

// The modeless way: it returns while the dialog stays open, and gives false when OnInitDialog has
// already destroyed it.
bool DialogBase::Create(bool show)
{
    m_destroyed = false;
    m_modal = false;
    OnInitDialog();
    if (show && !m_destroyed)
        this->show();
    return !m_destroyed;
}

void DialogBase::EndDialog(int result)
{
    // A modeless dialog has no caller waiting for a result, so ending it means destroying it.
    if (!m_modal) {
        DestroyWindow();
        return;
    }
    // done() leaves the running loop. Before the loop starts there is nothing to leave, so the
    // result waits for DoModal; as 0 means not ended there, it is stored as IDCANCEL.
    if (m_inExec)
        done(result);
    else
        m_pendingResult = result ? result : IDCANCEL;   // ended inside OnInitDialog
}

void DialogBase::DestroyWindow()
{
    if (m_destroyed)
        return;
    if (m_modal) {
        EndDialog(IDCANCEL);
        return;   // DoModal finishes the destruction after its loop
    }
    // Set first, so that a nested call returns at once. OnDestroy runs before hide(), while the
    // window still has its final place and size for an override to record.
    m_destroyed = true;
    OnDestroy();
    hide();
    PostNcDestroy();
}

// ---- placement -----------------------------------------------------------------

void DialogBase::DockTo(QWidget* view, Dock dock, int margin)
{
    // The place is stored so that showEvent can apply it again. A null view switches docking off.
    m_dockView = view;
    m_dock = view ? dock : Dock::None;
    m_dockMargin = margin;
    Redock();
}

void DialogBase::Redock()
{
    if (!m_dockView || m_dock == Dock::None)
        return;
    // Dialogs are moved in screen coordinates, so the view is converted first. With the view at x
    // 100, 800 wide, and a dialog 300 wide, top right gives x 600.
    const QRect view(m_dockView->mapToGlobal(QPoint(0, 0)), m_dockView->size());
    const QSize outer = frameGeometry().size();
    if (m_dock == Dock::TopRight)
        move(view.x() + view.width() - outer.width(), view.y() - 1);
    else if (m_dock == Dock::TopLeft)
        move(view.x(), view.y());
    else {
        // Only this corner uses the margin. With the view at y 50, 600 high, a dialog 200 high and
        // margin 10, y becomes 440.
        move(view.x() + m_dockMargin, view.y() + view.height() - outer.height() - m_dockMargin);
        // What the view draws along its bottom keeps clear of the dialog.
        m_dockView->update();
    }
}

// Tells how far from its left edge a view is covered in the rows from top to bottom, given in view
// coordinates. Only visible dialogs docked at the bottom left of this view count, the widest reach
// wins, and 0 means that nothing is in the way.
int DialogBase::BottomLeftCover(const QWidget* view, int top, int bottom, int clearance)
{
    if (!view)
        return 0;
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    int cover = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<DialogBase*>(window);
        if (!dialog || !dialog->isVisible() || dialog->m_dockView != view || dialog->m_dock != Dock::BottomLeft)
            continue;
        const QRect frame = dialog->frameGeometry().translated(-origin);
        if (frame.bottom() < top || frame.top() > bottom)
            continue;
        // right() is the last covered column, hence the + 1: a frame at x 10, 200 wide, ends at
        // 209 and with clearance 5 gives 215.
        cover = std::max(cover, frame.right() + 1 + clearance);
    }
    return cover;
}

// Returns one rectangle around all dialogs docked at the bottom left, in view coordinates and
// including gaps between them; it is null when there are none.
QRect DialogBase::BottomLeftPanels(const QWidget* view)
{
    QRect panels;
    if (!view)
        return panels;
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<DialogBase*>(window);
        if (dialog && dialog->isVisible() && dialog->m_dockView == view && dialog->m_dock == Dock::BottomLeft)
            panels |= dialog->frameGeometry().translated(-origin);
    }
    return panels;
}

// Counts every visible dialog of this class, docked or not, and returns a separate rectangle for
// each.
std::vector<QRect> DialogBase::PanelsOver(const QWidget* view)
{
    std::vector<QRect> panels;
    if (!view)
        return panels;
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    const QRect area(QPoint(0, 0), view->size());
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<DialogBase*>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        // Cut to the view: in a view 800 wide, a dialog at x 700 and 300 wide leaves a part 100
        // wide. One beside the view leaves an empty rectangle and is dropped.
        const QRect frame = dialog->frameGeometry().translated(-origin) & area;
        if (!frame.isEmpty())
            panels.push_back(frame);
    }
    return panels;
}

void DialogBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_dock != Dock::None) {
        // The frame margins are known only once the window manager has
        // decorated the window: place it now and once more after that.
        Redock();
        // Runs once control is back in the event loop; with this as context, the call is dropped
        // if the dialog is deleted before.
        QTimer::singleShot(0, this, [this] { Redock(); });
    }
}

void DialogBase::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // The view draws around such a panel, so it must repaint once the space is free again.
    if (m_dock == Dock::BottomLeft && m_dockView)
        m_dockView->update();
}

void DialogBase::MakeToolWindow()
{
    QWidget* owner = parentWidget() ? parentWidget() : MainWindow();
    // setParent with flags hides the widget, so call this before showing it. CustomizeWindowHint
    // limits the title bar to the parts named here.
    setParent(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
}

void DialogBase::SetMainWindow(QWidget* mainWindow) { MainWindowRef() = mainWindow; }
QWidget* DialogBase::MainWindow() { return MainWindowRef().data(); }
void DialogBase::SetActiveViewLookup(std::function<QWidget*()> lookup) { ActiveViewLookupRef() = std::move(lookup); }
QWidget* DialogBase::ActiveView()
{
    // Without a lookup the gap is reported and null returned, and dialogs built then skip their
    // placement by the view.
    const auto& f = ActiveViewLookupRef();
    if (f)
        return f();
    orvena::hooks::ReportNotInstalled("Active view lookup");
    return nullptr;
}

// Places the dialog once, without docking, so showEvent does not repeat it. The horizontal place
// comes from the main window and the vertical one from the view; without either nothing moves.
void DialogBase::MoveToViewTopRight(QWidget* view, int rightInset, int above)
{
    QWidget* main = MainWindow();
    if (!view)
        view = ActiveView();
    if (!main || !view)
        return;
    // The width goes into the position, so it must be settled first. With a main window at x 0,
    // 1200 wide, a dialog 300 wide and inset 3, x is 897.
    adjustSize();
    const QRect mainFrame = main->frameGeometry();
    const QPoint viewTop = view->mapToGlobal(QPoint(0, 0));
    move(mainFrame.x() + mainFrame.width() - frameGeometry().width() - rightInset, viewTop.y() - above);
}

}   // namespace orvena::ui
