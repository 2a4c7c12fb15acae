// The tray wizard's panel, template 642, on the dialog kit.
#include "dialogs/CKerbixWizardPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPolygonF>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <vector>

#include "platform_qt/CIconButton.h"
#include "platform_qt/DialogUnits.h"
#include "platform_qt/KeyState.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace orvena::dialogs {

namespace {

using orvena::ui::Ctl;
using Dlg = CKerbixWizardDlg;

QString WizardText(const char* english) { return QCoreApplication::translate("CKerbixWizardDlg", english); }

QRect ToQRect(const KerbixRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The navigation buttons' pictures, drawn here as nothing supplies them: a
// left arrow (Back), a right arrow (Next) and a check mark (Finish), each in
// colour and, for the disabled button, in grey.
QIcon NavigationIcon(int iconId)
{
    const int size = Dlg::NavigationIconSize;
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const bool disabled = iconId == Dlg::BackIconPressed || iconId == Dlg::NextIconPressed ||
                          iconId == Dlg::FinishIconPressed;
    const QColor fill = disabled ? QColor(170, 170, 170) : QColor(40, 120, 200);
    p.setPen(QPen(fill.darker(140), 1.5));
    p.setBrush(fill);
    if (iconId == Dlg::FinishIcon || iconId == Dlg::FinishIconPressed) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(disabled ? fill : QColor(40, 150, 70), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4, 13), QPointF(10, 19), QPointF(20, 5)}));
        return QIcon(picture);
    }
    // A right arrow, mirrored for Back.
    QPolygonF arrow({QPointF(3, 9), QPointF(12, 9), QPointF(12, 3), QPointF(21, 12), QPointF(12, 21), QPointF(12, 15),
                     QPointF(3, 15)});
    if (iconId == Dlg::BackIcon || iconId == Dlg::BackIconPressed)
        for (QPointF& point : arrow)
            point.setX(size - point.x());
    p.drawPolygon(arrow);
    return QIcon(picture);
}

// A radio button of a run of radio buttons in the template, as the
// template's automatic radio buttons behave: a click checks it and clears
// the others of its run, and the wizard may set or clear any of them (Qt's
// own exclusivity would join every radio button of the panel into one group
// and refuse to clear the checked one).
class GroupedRadio final : public QRadioButton {
public:
    GroupedRadio(const QString& text, QWidget* parent) : QRadioButton(text, parent) { setAutoExclusive(false); }
    std::vector<QPointer<GroupedRadio>> run;

protected:
    void nextCheckState() override
    {
        setChecked(true);
        for (const QPointer<GroupedRadio>& other : run)
            if (other && other != this)
                other->setChecked(false);
    }
};

Ctl KitKind(KerbixControlKind kind)
{
    switch (kind) {
    case KerbixControlKind::Edit:
        return Ctl::Edit;
    case KerbixControlKind::MultiLineEdit:
        return Ctl::MultiLine;
    case KerbixControlKind::Button:
    case KerbixControlKind::IconButton:
        return Ctl::Button;
    case KerbixControlKind::DefaultButton:
        return Ctl::DefButton;
    case KerbixControlKind::CheckBox:
        return Ctl::Check;
    case KerbixControlKind::RadioButton:
        return Ctl::Radio;
    case KerbixControlKind::GroupBox:
        return Ctl::Group;
    case KerbixControlKind::DropList:
    case KerbixControlKind::SortedDropList:
        return Ctl::Combo;
    default:
        return Ctl::Static;
    }
}

}   // namespace

CKerbixWizardPanel::CKerbixWizardPanel(QWidget* parent) : CToolPanel(Dlg::TemplateId, parent)
{
    // The template's font, "MS Shell Dlg" 8 pt, is the system's dialog font at 8 pt here.
    QFont dialogFont = font();
    dialogFont.setPointSize(kerbix_template::FontPoints);
    setFont(dialogFont);
    const QSize base = orvena::ui::DialogBaseUnits(dialogFont);
    m_nBaseX = base.width();
    m_nBaseY = base.height();
    setWindowTitle(WizardText(kerbix_template::Caption));
    BuildControls();
    // Installs the panel's filter on every control; the keys themselves are
    // handled in eventFilter.
    SetKeyFilter([](int) { return false; });
}

CKerbixWizardPanel::~CKerbixWizardPanel()
{
    // Still owned: the wizard outlives its panel only when the main window goes first.
    if (m_pWizard && m_pWizard->Controls().GetListener() == this)
        m_pWizard->Controls().SetListener(nullptr);
}

void CKerbixWizardPanel::BuildControls()
{
    CKerbixWizardControls units;
    units.SetBaseUnits(m_nBaseX, m_nBaseY);
    setFixedSize(units.ClientWidth(), units.ClientHeight());
    std::vector<QWidget*> groups;
    std::vector<QPointer<GroupedRadio>> run;
    const auto closeRun = [&run] {
        for (const QPointer<GroupedRadio>& radio : run)
            radio->run = run;
        run.clear();
    };
    for (const KerbixTemplateControl& control : kerbix_template::Controls()) {
        const QRect rect = ToQRect(units.ToPixels(control.x, control.y, control.cx, control.cy));
        if (control.kind == KerbixControlKind::RadioButton) {
            auto* radio = new GroupedRadio(WizardText(control.text), this);
            radio->setGeometry(rect);
            AddToolControl(control.id, radio);
            run.push_back(radio);
            continue;
        }
        closeRun();
        if (control.kind == KerbixControlKind::Rule) {
            auto* rule = new QFrame(this);
            rule->setFrameShape(QFrame::HLine);
            rule->setFrameShadow(QFrame::Sunken);
            rule->setGeometry(rect);
            continue;
        }
        if (control.kind == KerbixControlKind::IconButton) {
            auto* button = new CIconButton(WizardText(control.text), this);
            button->setAutoDefault(false);
            button->setGeometry(rect);
            button->m_nIconWidth = Dlg::NavigationIconSize;
            button->m_nIconHeight = Dlg::NavigationIconSize;
            AddToolControl(control.id, button);
            (control.id == Dlg::IdBack ? m_pBack : m_pNext) = button;
            continue;
        }
        // A drop-down list's template height includes its open list; the closed box is one edit high.
        QRect place = rect;
        if (KitKind(control.kind) == Ctl::Combo)
            place.setHeight(units.ToPixels(0, 0, 0, 12).bottom);
        QWidget* widget =
            AddControl({control.id, KitKind(control.kind), WizardText(control.text).toStdString(), place});
        if (auto* comment = qobject_cast<QPlainTextEdit*>(widget))
            comment->setReadOnly(false);
        if (auto* note = qobject_cast<QLabel*>(widget); note && control.kind == KerbixControlKind::Note) {
            note->setWordWrap(true);
            note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        // No button of the wizard is pressed by Enter.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
        if (qobject_cast<QGroupBox*>(widget))
            groups.push_back(widget);
        ForwardControl(control.id);
    }
    closeRun();
    // Frames lie under the controls they hold.
    for (QWidget* group : groups)
        group->lower();
    FitTextsToControls();
    UpdateIconButtons();
}

namespace {

// The width a control's text needs; 0 for a control without a one-line text.
int NeededWidth(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->wordWrap() || label->text().isEmpty() ? 0 : label->sizeHint().width();
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return static_cast<const QAbstractButton*>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        // The frame and the margins of a push button around its text.
        return text.isEmpty() ? 0 : button->fontMetrics().horizontalAdvance(text) + 12;
    }
    return 0;
}

bool IsField(const QWidget* w) { return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w); }

}   // namespace

std::pair<int, int> CKerbixWizardPanel::TextWidening(int id) const
{
    QWidget* w = FindControl(id);
    const auto grow = w ? m_Widening.find(w) : m_Widening.end();
    return grow == m_Widening.end() ? std::pair{0, 0} : std::pair{grow->second.left, grow->second.width};
}

void CKerbixWizardPanel::FitTextsToControls()
{
    constexpr int gap = 3;             // pixels kept between neighbours
    constexpr int fieldMinimum = 36;   // a field keeps room for a few digits
    std::vector<QWidget*> controls;
    for (const KerbixTemplateControl& control : kerbix_template::Controls())
        if (QWidget* w = control.id != 0 ? FindControl(control.id) : nullptr)
            controls.push_back(w);
    // The template's rectangles, before any widening.
    std::map<QWidget*, QRect> at;
    for (QWidget* w : controls)
        at[w] = w->geometry();
    for (QWidget* w : controls) {
        const int needed = NeededWidth(w);
        const QRect r = at[w];
        int deficit = needed - r.width();
        if (deficit <= 0)
            continue;
        // The room up to the nearest control on the right in the same row,
        // else up to the frame around it or the panel's edge.
        int limit = width() - gap;
        QWidget* neighbour = nullptr;
        for (QWidget* other : controls) {
            const QRect o = at[other];
            if (other == w || o.top() > r.bottom() || o.bottom() < r.top())
                continue;
            if (qobject_cast<QGroupBox*>(other)) {
                if (o.contains(r))
                    limit = std::min(limit, o.right() - gap);
                continue;
            }
            if (o.left() > r.left() + r.width() / 2 && o.left() - gap < limit) {
                limit = o.left() - gap;
                neighbour = other;
            }
        }
        Widening& grow = m_Widening[w];
        grow.width = std::clamp(limit - r.right(), 0, deficit);
        deficit -= grow.width;
        // A field beside its label gives up part of its left side: a field
        // whose row holds the label's middle (not a control of another step's
        // group that only touches the row).
        const QRect n = neighbour ? at[neighbour] : QRect();
        const int middle = r.center().y();
        if (deficit > 0 && neighbour && IsField(neighbour) && m_Widening.count(neighbour) == 0 && middle >= n.top() &&
            middle <= n.bottom()) {
            const int taken = std::clamp(deficit, 0, std::max(0, n.width() - fieldMinimum));
            if (taken > 0) {
                m_Widening[neighbour] = {taken, -taken};
                grow.width += taken;
                deficit -= taken;
            }
        }
        if (deficit > 0) {
            // What still does not fit goes into a smaller font.
            QFont small = w->font();
            for (qreal points = small.pointSizeF() - 0.5; points >= 5.0 && NeededWidth(w) > r.width() + grow.width;
                 points -= 0.5) {
                small.setPointSizeF(points);
                w->setFont(small);
            }
        }
    }
    for (const auto& [w, grow] : m_Widening) {
        const QRect r = at[w];
        w->setGeometry(r.left() + grow.left, r.top(), r.width() + grow.width, r.height());
    }
}

void CKerbixWizardPanel::SetTool(CInteractionDlg* tool)
{
    CToolPanel::SetTool(tool);
    // Only a live wizard is touched here: the window lets go of its tool
    // also while the tool is being destroyed.
    m_pWizard = dynamic_cast<Dlg*>(tool);
    if (!m_pWizard)
        return;
    CKerbixWizardControls& model = m_pWizard->Controls();
    model.SetListener(nullptr);
    model.SetBaseUnits(m_nBaseX, m_nBaseY);
    for (const KerbixTemplateControl& control : kerbix_template::Controls()) {
        if (control.id == 0)
            continue;
        OnControlMoved(control.id, model.GetRect(control.id));
        OnControlShown(control.id, model.IsShown(control.id));
    }
    model.SetListener(this);
    if (model.GetFocus() != 0)
        OnFocusChanged(model.GetFocus());
    UpdateIconButtons();
}

void CKerbixWizardPanel::OnControlShown(int id, bool shown)
{
    if (QWidget* widget = FindControl(id))
        widget->setVisible(shown);
}

void CKerbixWizardPanel::OnControlMoved(int id, const KerbixRect& rect)
{
    QWidget* widget = FindControl(id);
    if (!widget)
        return;
    QRect place = ToQRect(rect);
    if (qobject_cast<QComboBox*>(widget))
        place.setHeight(widget->height());
    if (const auto grow = m_Widening.find(widget); grow != m_Widening.end())
        place.adjust(grow->second.left, 0, grow->second.left + grow->second.width, 0);
    widget->setGeometry(place);
    widget->update();
}

void CKerbixWizardPanel::OnFocusChanged(int id)
{
    // Also a label gets the focus when the step names one (step 0): no field is focused then.
    // No control (a step command has opened its tool): the panel itself, so
    // that keys reach the wizard's key handling and no button is pressed by Space.
    if (QWidget* widget = FindControl(id))
        widget->setFocus(Qt::OtherFocusReason);
    else if (id == 0)
        setFocus(Qt::OtherFocusReason);
}

void CKerbixWizardPanel::OnControlRedraw(int id)
{
    if (id == Dlg::IdBack || id == Dlg::IdNext)
        UpdateIconButtons();
    QWidget* widget = FindControl(id);
    if (!widget)
        return;
    // A field the wizard marks (the cap height that is no number) gets its
    // background colour, 0xBBGGRR; the others the window's own.
    uint32_t colour = 0;
    QPalette palette = widget->parentWidget() ? widget->parentWidget()->palette() : QPalette();
    if (m_pWizard && m_pWizard->GetControlBackground(id, colour))
        palette.setColor(QPalette::Base, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    widget->setPalette(palette);
    widget->repaint();
}

void CKerbixWizardPanel::UpdateIconButtons()
{
    const auto look = [](CIconButton* button, int icon, int pressed, int placement) {
        if (!button)
            return;
        button->m_nIconId = static_cast<uint16_t>(icon);
        button->m_nDisabledIconId = static_cast<uint16_t>(pressed);
        button->m_icon = NavigationIcon(icon);
        button->m_disabledIcon = NavigationIcon(pressed);
        button->m_nIconPos = placement;
        button->m_nIconWidth = Dlg::NavigationIconSize;
        button->m_nIconHeight = Dlg::NavigationIconSize;
        button->update();
    };
    if (m_pWizard) {
        look(m_pBack, m_pWizard->m_nBackIcon, m_pWizard->m_nBackIconPressed, m_pWizard->m_nBackIconPlacement);
        look(m_pNext, m_pWizard->m_nNextIcon, m_pWizard->m_nNextIconPressed, m_pWizard->m_nNextIconPlacement);
    } else {
        look(m_pBack, Dlg::BackIcon, Dlg::BackIconPressed, CIconButton::IconLeft);
        look(m_pNext, Dlg::NextIcon, Dlg::NextIconPressed, CIconButton::IconRight);
    }
}

int CKerbixWizardPanel::FocusedControl() const
{
    // The panel's own focus child: it is kept also while the window is not active.
    const QWidget* focus = focusWidget();
    if (!focus)
        return 0;
    for (const KerbixTemplateControl& control : kerbix_template::Controls()) {
        const QWidget* widget = control.id != 0 ? FindControl(control.id) : nullptr;
        if (widget && (widget == focus || widget->isAncestorOf(focus)))
            return control.id;
    }
    return 0;
}

bool CKerbixWizardPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !m_pWizard)
        return CToolPanel::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (event == m_pLastKey && key->timestamp() == m_nLastKeyTime && key->key() == m_nLastKeyCode &&
        type == m_nLastKeyType) {
        if (watched == this)
            m_pLastKey = nullptr;   // the panel is the last to see it
        return m_bLastKeyConsumed;
    }
    m_pLastKey = event;
    m_nLastKeyTime = key->timestamp();
    m_nLastKeyCode = key->key();
    m_nLastKeyType = type;
    const int virtualKey = orvena::platform::VirtualKeyFromQtKey(key->key());
    bool consumed = false;
    if (type == QEvent::KeyRelease) {
        if (virtualKey == Dlg::KeyControl && !key->isAutoRepeat())
            m_pWizard->PreTranslateMessage(Dlg::WmKeyUp, virtualKey, 0);
    } else if (virtualKey != 0) {
        const int focus = FocusedControl();
        const bool inEdit = Dlg::IsKeyEditField(focus);
        // The wizard may close itself on the key (Next of the last step):
        // nothing of it is touched afterwards.
        consumed = m_pWizard->PreTranslateMessage(Dlg::WmKeyDown, virtualKey, focus) ||
                   (!inEdit && (virtualKey == Dlg::KeyReturn || virtualKey == Dlg::KeyEscape));
    }
    m_bLastKeyConsumed = consumed;
    // A consumed key, or one the panel itself sees, travels no further.
    if (consumed || watched == this)
        m_pLastKey = nullptr;
    return consumed || CToolPanel::eventFilter(watched, event);
}

CToolPanel* BuildKerbixWizardPanel()
{
    auto* panel = new CKerbixWizardPanel(orvena::ui::DialogBase::MainWindow());
    panel->MakeToolWindow();
    return panel;
}

}   // namespace orvena::dialogs
