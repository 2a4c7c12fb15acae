// The telescopic crown wizard's panel, template 546, on the dialog kit.
#include "dialogs/CCastTelCrownWizardPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>
#include <vector>

#include "platform_qt/CIconButton.h"
#include "platform_qt/DialogUnits.h"
#include "restorations/telescopic/TelCrownWizardPages.h"

namespace orvena::dialogs {

namespace {

using orvena::ui::Ctl;
using Dlg = CCastTelCrownWizardDlg;
using K = TelCrownControlKind;

QString WizardText(const char* english) { return QCoreApplication::translate("CCastTelCrownWizardDlg", english); }

// A tab control as the wizard's window sees it: a combo box whose items are
// the tab titles and whose current item is the selected tab, so that the
// tool window's item and selection calls reach it unchanged. It paints a
// tab row and the page frame below it over its whole rectangle (the page's
// group boxes lie on top of it) and never opens a list.
class TabStrip final : public QComboBox {
public:
    explicit TabStrip(QWidget* parent) : QComboBox(parent) { setFocusPolicy(Qt::TabFocus); }

    void showPopup() override {}

    QRect TabRect(int index) const
    {
        int left = 2;
        for (int i = 0; i < index; ++i)
            left += TabWidth(i);
        return QRect(left, 0, TabWidth(index), TabHeight());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        const int rowHeight = TabHeight();
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        frame.rect = QRect(0, rowHeight - 1, width(), height() - rowHeight + 1);
        frame.shape = QTabBar::RoundedNorth;
        painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab tab;
            tab.initFrom(this);
            tab.shape = QTabBar::RoundedNorth;
            tab.rect = TabRect(i);
            tab.text = itemText(i);
            tab.position = count() == 1       ? QStyleOptionTab::OnlyOneTab
                           : i == 0           ? QStyleOptionTab::Beginning
                           : i == count() - 1 ? QStyleOptionTab::End
                                              : QStyleOptionTab::Middle;
            if (i == currentIndex())
                tab.state |= QStyle::State_Selected;
            else
                tab.state &= ~QStyle::State_HasFocus;
            painter.drawControl(QStyle::CE_TabBarTab, tab);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        for (int i = 0; i < count(); ++i)
            if (TabRect(i).contains(event->position().toPoint())) {
                Choose(i);
                break;
            }
        event->accept();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Left && currentIndex() > 0)
            Choose(currentIndex() - 1);
        else if (event->key() == Qt::Key_Right && currentIndex() + 1 < count())
            Choose(currentIndex() + 1);
        else
            event->ignore();
    }

    // The wheel belongs to the view, not to the tab selection.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    int TabHeight() const { return fontMetrics().height() + 8; }

    // The width the style gives a tab with the text.
    int TabWidth(int index) const
    {
        QStyleOptionTab tab;
        tab.initFrom(this);
        tab.shape = QTabBar::RoundedNorth;
        tab.text = itemText(index);
        // As a tab bar sizes its tabs: the text, the style's padding, then the style's frame.
        const int padding = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &tab, this);
        const QSize text(fontMetrics().size(Qt::TextShowMnemonic, tab.text).width() + padding, TabHeight());
        return style()->sizeFromContents(QStyle::CT_TabBarTab, &tab, text, this).width();
    }

    void Choose(int index)
    {
        if (index == currentIndex())
            return;
        setCurrentIndex(index);
        update();
        emit activated(index);
    }
};

// ---- the icon pictures ----------------------------------------------------------------------

enum class Picture { Next, Back, Finish, Skip, Undo, Redo, DefineArea };

QIcon Draw(Picture picture, bool grey)
{
    constexpr int Size = 16;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue = grey ? QColor(165, 165, 165) : QColor(30, 105, 185);
    const QColor green = grey ? QColor(165, 165, 165) : QColor(35, 140, 60);
    const QPen white(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (picture) {
    case Picture::Next:
    case Picture::Back: {
        // A disc with a chevron pointing the way.
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(QRectF(0.5, 0.5, 15.0, 15.0));
        p.setPen(white);
        const double tip = picture == Picture::Next ? 10.5 : 5.5;
        const double tail = picture == Picture::Next ? 6.5 : 9.5;
        p.drawPolyline(QPolygonF({QPointF(tail, 4.0), QPointF(tip, 8.0), QPointF(tail, 12.0)}));
        break;
    }
    case Picture::Finish:
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(QRectF(0.5, 0.5, 15.0, 15.0));
        p.setPen(white);
        p.drawPolyline(QPolygonF({QPointF(4.0, 8.5), QPointF(7.0, 11.5), QPointF(12.0, 5.0)}));
        break;
    case Picture::Skip: {
        // Two small triangles running into a bar.
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPolygon(QPolygonF({QPointF(1.0, 3.0), QPointF(7.0, 8.0), QPointF(1.0, 13.0)}));
        p.drawPolygon(QPolygonF({QPointF(7.0, 3.0), QPointF(13.0, 8.0), QPointF(7.0, 13.0)}));
        p.drawRect(QRectF(13.0, 3.0, 2.0, 10.0));
        break;
    }
    case Picture::Undo:
    case Picture::Redo: {
        // A half-turn arc with its arrowhead; Redo is Undo mirrored.
        if (picture == Picture::Redo) {
            p.translate(Size, 0);
            p.scale(-1, 1);
        }
        p.setPen(QPen(blue, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.moveTo(4.0, 6.0);
        arc.cubicTo(7.0, 3.0, 14.0, 4.0, 13.5, 9.0);
        arc.cubicTo(13.0, 13.0, 9.0, 14.0, 6.0, 13.0);
        p.drawPath(arc);
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPolygon(QPolygonF({QPointF(1.0, 2.5), QPointF(7.5, 4.0), QPointF(2.5, 9.0)}));
        break;
    }
    case Picture::DefineArea: {
        // A dashed closed outline with a pencil tip on it.
        p.setPen(QPen(blue, 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 3.5, 11.0, 9.0));
        p.setPen(Qt::NoPen);
        p.setBrush(grey ? QColor(120, 120, 120) : QColor(200, 120, 30));
        p.drawPolygon(QPolygonF({QPointF(9.0, 9.0), QPointF(15.0, 3.0), QPointF(16.0, 4.0), QPointF(10.0, 10.0)}));
        p.setBrush(blue.darker(140));
        p.drawPolygon(QPolygonF({QPointF(9.0, 9.0), QPointF(10.0, 10.0), QPointF(8.0, 11.0)}));
        break;
    }
    }
    return QIcon(pixmap);
}

}   // namespace

QRect CCastTelCrownWizardPanel::TabRect(QWidget* tabControl, int index)
{
    const auto* tabs = dynamic_cast<const TabStrip*>(tabControl);
    return tabs && index >= 0 && index < tabs->count() ? tabs->TabRect(index) : QRect();
}

QIcon CCastTelCrownWizardPanel::IconPicture(int iconId)
{
    switch (iconId) {
    case 545:
        return Draw(Picture::Next, false);
    case 547:
        return Draw(Picture::Next, true);
    case 552:
        return Draw(Picture::Back, false);
    case 548:
        return Draw(Picture::Back, true);
    case 558:
        return Draw(Picture::Skip, false);
    case 559:
        return Draw(Picture::Skip, true);
    case 560:
        return Draw(Picture::Finish, false);
    case 561:
        return Draw(Picture::Finish, true);
    case 603:
        return Draw(Picture::Undo, false);
    case 604:
        return Draw(Picture::Undo, true);
    case 602:
        return Draw(Picture::Redo, false);
    case 605:
        return Draw(Picture::Redo, true);
    case 606:
        return Draw(Picture::DefineArea, false);
    case 608:
        return Draw(Picture::DefineArea, true);
    default:
        return {};
    }
}

// ---- the panel ------------------------------------------------------------------------------

CCastTelCrownWizardPanel::CCastTelCrownWizardPanel(QWidget* parent) : CToolPanel(Dlg::TemplateId, parent)
{
    // The template's font, "MS Shell Dlg" 8 pt, is the system's dialog font at 8 pt here.
    QFont dialogFont = font();
    dialogFont.setPointSize(telcrown_template::FontPoints);
    setFont(dialogFont);
    const QSize base = orvena::ui::DialogBaseUnits(dialogFont);
    m_nBaseX = base.width();
    m_nBaseY = base.height();
    setWindowTitle(WizardText("Inner Surface"));
    BuildControls();
    InstallWheelToView(this);
    SetKeyFilter([this](int key) {
        auto* wizard = dynamic_cast<Dlg*>(Tool());
        // WM_KEYDOWN: the wizard's accelerators and its own keys.
        return wizard && wizard->PreTranslateMessage(0x100, key);
    });
}

CCastTelCrownWizardPanel::~CCastTelCrownWizardPanel()
{
    // The main window may go before the wizard: it must not call a panel that is gone.
    if (m_pWizard && m_pWizard->GetPageListener() == this)
        m_pWizard->SetPageListener(nullptr);
}

QRect CCastTelCrownWizardPanel::ToPixels(int x, int y, int cx, int cy) const
{
    return orvena::ui::DialogUnitRect(QSize(m_nBaseX, m_nBaseY), x, y, cx, cy);
}

void CCastTelCrownWizardPanel::BuildControls()
{
    const QRect client = ToPixels(0, 0, telcrown_template::Width, telcrown_template::Height);
    setFixedSize(client.width(), client.height());
    QButtonGroup* radios = nullptr;
    for (const TelCrownTemplateControl& control : telcrown_template::Controls()) {
        const QRect rect = ToPixels(control.x, control.y, control.cx, control.cy);
        const QString text = WizardText(control.text);
        switch (control.kind) {
        case K::Tab: {
            auto* tab = new TabStrip(this);
            tab->setGeometry(rect);
            AddToolControl(control.id, tab);
            break;
        }
        case K::IconButton: {
            auto* button = new CIconButton(text, this);
            button->setAutoDefault(false);
            button->setGeometry(rect);
            button->m_nIconWidth = 16;
            button->m_nIconHeight = 16;
            AddToolControl(control.id, button);
            break;
        }
        case K::RadioButton: {
            // Each group box's radio buttons are one exclusive run; the
            // panel's other radio buttons are not part of it.
            auto* radio = new QRadioButton(text, this);
            radio->setGeometry(rect);
            if (!radios) {
                radios = new QButtonGroup(this);
                radios->setExclusive(true);
            }
            radios->addButton(radio);
            AddToolControl(control.id, radio);
            break;
        }
        default: {
            Ctl kind = Ctl::Static;
            switch (control.kind) {
            case K::Edit:
                kind = Ctl::Edit;
                break;
            case K::Button:
                kind = Ctl::Button;
                break;
            case K::CheckBox:
                kind = Ctl::Check;
                break;
            case K::GroupBox:
                kind = Ctl::Group;
                break;
            case K::DropList:
                kind = Ctl::Combo;
                break;
            case K::Slider:
                kind = Ctl::Slider;
                break;
            default:
                break;
            }
            orvena::ui::ControlSpec spec(control.id, kind, text.toStdString(), rect);
            if (kind == Ctl::Slider)
                spec.Range(telcrown_template::SliderMin, telcrown_template::SliderMax);
            // The check box's caption is no text the user reads: the box is only as wide as its mark.
            if (kind == Ctl::Check)
                spec.text.clear();
            QWidget* widget = kind == Ctl::Static || kind == Ctl::Group ? AddControl(spec) : AddForwarded(spec);
            if (auto* button = qobject_cast<QPushButton*>(widget))
                button->setAutoDefault(false);
            // The template's items, in the user's language; the wizard adds its own only to an empty box.
            if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                int data = 0;
                for (const char* item : telcrown_template::ComboItems(control.id))
                    combo->addItem(WizardText(item), data++);
                combo->setCurrentIndex(-1);
            }
            break;
        }
        }
        if (control.kind != K::RadioButton)
            radios = nullptr;
    }
}

bool CCastTelCrownWizardPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (event == m_pLastKey && key->timestamp() == m_nLastKeyTime && key->key() == m_nLastKey)
            return false;
        m_pLastKey = event;
        m_nLastKeyTime = key->timestamp();
        m_nLastKey = key->key();
    }
    return CToolPanel::eventFilter(watched, event);
}

void CCastTelCrownWizardPanel::SetTool(CInteractionDlg* tool)
{
    CToolPanel::SetTool(tool);
    // Only a live wizard is touched here: the window lets go of its tool
    // also while the tool is being destroyed.
    m_pWizard = dynamic_cast<Dlg*>(tool);
    if (!m_pWizard)
        return;
    m_pWizard->SetPageListener(this);
    for (const Dlg::IconButton* button : {&m_pWizard->backButton, &m_pWizard->nextButton, &m_pWizard->skipButton,
                                          &m_pWizard->undoButton, &m_pWizard->redoButton, &m_pWizard->defineAreaButton})
        OnIconButtonChanged(*button);
}

void CCastTelCrownWizardPanel::OnPageFocus(int id)
{
    if (QWidget* widget = FindControl(id))
        widget->setFocus(Qt::OtherFocusReason);
}

void CCastTelCrownWizardPanel::OnIconButtonChanged(const Dlg::IconButton& button)
{
    auto* widget = qobject_cast<CIconButton*>(FindControl(button.id));
    if (!widget)
        return;
    widget->m_nIconWidth = button.iconSize;
    widget->m_nIconHeight = button.iconSize;
    widget->m_nIconPos = button.placement == 1 ? CIconButton::IconRight : CIconButton::IconLeft;
    widget->m_nIconId = static_cast<uint16_t>(button.icon);
    widget->m_nDisabledIconId = static_cast<uint16_t>(button.secondIcon);
    widget->m_icon = IconPicture(button.icon);
    widget->m_disabledIcon = IconPicture(button.secondIcon);
    widget->repaint();
}

void RegisterTelCrownWizardPanel()
{
    RegisterToolPanel(Dlg::TemplateId, [] {
        auto* panel = new CCastTelCrownWizardPanel(orvena::ui::DialogBase::MainWindow());
        panel->MakeToolWindow();
        return static_cast<CToolPanel*>(panel);
    });
}

}   // namespace orvena::dialogs
