// Template 403, the intraoral merge tool's bar of picture buttons.
#include "dialogs/CIOMetaPanel.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <string>
#include <utility>

#include "dialogs/CToolPanel.h"
#include "resources/Strings.h"
#include "resources/ToolButtonBitmaps.h"
#include "scanners/intraoral/CIOMetaDlg.h"

namespace orvena::dialogs {
namespace {

// 22 x 21 dialog units at the dialog font's base units.
constexpr int kButtonWidth = 33;
// With base units of 6 by 13 pixels, 22 * 6 / 4 gives the width of 33, and 21 * 13 / 8 gives
// 34.125, cut to 34.
constexpr int kButtonHeight = 34;

// A button that shows one of its four pictures: up, down (pressed),
// focused and disabled.
class BitmapButton final : public QAbstractButton {
public:
    BitmapButton(const std::string& caption, QWidget* parent) : QAbstractButton(parent)
    {
        m_up = orvena::resources::ToolButtonBitmap(caption + "U");
        m_down = orvena::resources::ToolButtonBitmap(caption + "D");
        m_focused = orvena::resources::ToolButtonBitmap(caption + "F");
        m_disabled = orvena::resources::ToolButtonBitmap(caption + "X");
        setFixedSize(kButtonWidth, kButtonHeight);
        // The button takes the focus by the Tab key but not by a mouse click, so a click alone
        // doesn't bring up the focused picture.
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return {kButtonWidth, kButtonHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The order of the tests sets the priority: disabled beats pressed, and pressed beats
        // focused. A focused button that is held down therefore shows the "D" picture.
        const QPixmap& picture = !isEnabled() ? m_disabled : isDown() ? m_down : hasFocus() ? m_focused : m_up;
        QPainter p(this);
        p.fillRect(rect(), QColor(212, 208, 200));
        // The picture is centred without scaling. One larger than the button gets a negative
        // offset and is cut at the edges: 41 pixels in a width of 33 start at -4.
        p.drawPixmap((width() - picture.width()) / 2, (height() - picture.height()) / 2, picture);
    }

private:
    QPixmap m_up, m_down, m_focused, m_disabled;
};

}   // namespace

CToolPanel* BuildIOMetaPanel()
{
    auto* p = CToolPanel::Create(CIOMetaDlg::IDD, QStringLiteral("Intraoral Scans"));
    // A bar without a frame or title over the view.
    p->setWindowFlag(Qt::FramelessWindowHint, true);
    QGridLayout* grid = p->Grid();
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setHorizontalSpacing(1);
    int column = 0;
    for (const CIOMetaDlg::ButtonInfo& info : CIOMetaDlg::Buttons) {
        // The panel is the button's Qt parent and deletes it.
        auto* button = new BitmapButton(info.caption, p);
        button->setToolTip(orvena::resources::LoadString(info.id));
        button->setEnabled(info.enabledAtStart);
        grid->addWidget(button, 0, column++);
        p->AddToolControl(info.id, button);
    }
    // The filter asks for the tool at each key press, not when the panel is built, so the tool may
    // be attached later. With no tool, or one of another type, the cast gives null and the key is
    // reported as not handled.
    p->SetKeyFilter([p](int key) {
        if (auto* tool = dynamic_cast<CIOMetaDlg*>(p->Tool()))
            return tool->PreTranslateMessage(key);
        return false;
    });
    return p;
}

void RegisterIOMetaPanel()
{
    // The shared slot starts empty so that the lambda can capture it before the old factory is
    // known; the assignment below then fills it with what SetWindowFactory() returns. The lambda
    // sees that value because it shares the slot instead of holding a copy.
    auto previous = std::make_shared<CInteractionDlg::WindowFactory>();
    *previous = CInteractionDlg::SetWindowFactory([previous](int templateId) -> std::unique_ptr<CToolWindow> {
        if (templateId == CIOMetaDlg::IDD)
            return std::make_unique<CQtToolWindow>(BuildIOMetaPanel());
        return *previous ? (*previous)(templateId) : nullptr;
    });
}

}   // namespace orvena::dialogs
