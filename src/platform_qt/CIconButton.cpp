/*
 * Paints a push button by hand and runs its hover tip. A paint strips the mnemonic from the text,
 * picks a font, has ComputeLayout place text and icon, and then draws panel, text, icon, focus
 * marks, pushed edges and underline in that order. Icons come from the button's own QIcon members
 * or, by id, from one lookup shared by all buttons, which has to be installed before an id can
 * yield an icon. The tip goes through anchor, MeasureTip and DrawTip in that order, since each
 * step uses what the one before stored, and m_bTipShown keeps it from being opened twice.
 */
#include "platform_qt/CIconButton.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include "core/Hooks.h"

namespace {

// A local static is built on first use, so SetIconLookup may be called at any point of start-up,
// even from another file's static initialisation.
std::function<QIcon(int)>& IconLookup()
{
    static std::function<QIcon(int)> lookup;
    return lookup;
}

// The tip: a yellow box with a black border and the text centred in it, laid
// over the parent; hiding it brings back what it covered.
class TipWidget final : public QWidget {
public:
    TipWidget(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
    {
        // The tip opens at the cursor. If it took mouse events, the button would get a leave
        // event, hide the tip, be entered again and flicker.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 255, 0));
        p.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom edges one pixel outside the given rectangle,
        // so it is shrunk to keep them visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

}   // namespace

CIconButton::CIconButton(QWidget* parent) : CIconButton(QString(), parent) {}

CIconButton::CIconButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize);
    m_nIconWidth = iconSize;
    m_nIconHeight = iconSize;
    // Taken once: a later palette change does not reach the enabled text, which is drawn in
    // m_TextColor.
    m_TextColor = palette().color(QPalette::ButtonText);
}

void CIconButton::SetIconLookup(std::function<QIcon(int)> lookup) { IconLookup() = std::move(lookup); }

void CIconButton::Enable()
{
    setEnabled(true);
    repaint();
}

void CIconButton::Disable()
{
    setEnabled(false);
    repaint();
}

// Starts from the current font and overrides only what is described: an empty face name, zero
// height or zero weight keeps the present value. The three style flags are always applied, so a
// zero there clears the style.
void CIconButton::CreateButtonFont()
{
    QFont f = font();
    if (!m_strFaceName.isEmpty())
        f.setFamily(m_strFaceName);
    // The sign of the height is dropped: -12 and 12 both give 12 pixels.
    if (m_Font.height != 0)
        f.setPixelSize(m_Font.height < 0 ? -m_Font.height : m_Font.height);
    if (m_Font.weight != 0)
        f.setWeight(m_Font.weight >= 700 ? QFont::Bold : QFont::Normal);
    f.setItalic(m_Font.italic != 0);
    f.setUnderline(m_Font.underline != 0);
    f.setStrikeOut(m_Font.strikeOut != 0);
    setFont(f);
}

// The returned position is also the index of the marked letter in the shortened text: "Sa&ve"
// becomes "Save" and gives 2, the "v".
int CIconButton::StripMnemonic(QString& text)
{
    const int pos = static_cast<int>(text.indexOf(QLatin1Char('&')));
    if (pos >= 0)
        text.remove(pos, 1);
    return pos;
}

// Expects an item whose origin is (0, 0), as rect() gives, because the centring uses right and
// bottom as width and height. Example: item 100 x 40, text 30 x 12, icon 16 x 16 on the left, not
// pushed. The text x is 42 - 15 + 16 = 43 and its y 20 - 6 = 14; the icon goes to (6, 12).
CIconButton::Layout CIconButton::ComputeLayout(const QRect& item, QSize textSize, QSize iconSize, int iconPosition,
                                               bool hasIcon, bool hasText, bool pushed)
{
    // Right and bottom exclusive (one past QRect's right() and bottom()), which
    // the placement rules are written for.
    const int left = item.left();
    const int top = item.top();
    const int right = item.left() + item.width();
    const int bottom = item.top() + item.height();
    const int tw = textSize.width();
    const int th = textSize.height();
    const int iw = iconSize.width();
    const int ih = iconSize.height();
    Layout l;
    int x = right / 2 - tw / 2;
    int y = bottom / 2 - th / 2;
    int ix = 0;
    int iy = 0;
    if (hasIcon) {
        switch (iconPosition) {
        case IconLeft:
            x = (right - iw) / 2 - tw / 2 + iw;
            ix = 6;
            iy = (bottom - top - ih + 1) / 2;
            break;
        case IconRight:
            x = (right - iw) / 2 - tw / 2;
            ix = right - iw - 6;
            iy = (bottom - top - ih + 1) / 2;
            break;
        case IconAbove:
            y = (bottom - ih) / 2 - th / 2 + ih;
            ix = (right - left - iw + 1) / 2;
            iy = 6;
            break;
        case IconBelow:
            y = (bottom - ih) / 2 - th / 2;
            ix = (right - left - iw + 1) / 2;
            iy = bottom - ih - 6;
            break;
        }
        // An icon alone is centred, whatever position the switch above chose for it.
        if (!hasText) {
            x = 0;
            ix = (right - iw) / 2;
            iy = (bottom - ih) / 2;
        }
    }
    // Text and icon move together by one pixel, which makes the content appear to sink with the
    // button.
    if (pushed) {
        ++x;
        ++y;
        ++ix;
        ++iy;
    }
    l.text = QPoint(x, y);
    l.icon = QPoint(ix, iy);
    return l;
}

// The button's own icon wins over the id. An empty result is normal, and the caller has to test
// for it.
QIcon CIconButton::IconFor(bool enabled) const
{
    const QIcon& own = enabled ? m_icon : m_disabledIcon;
    if (!own.isNull())
        return own;
    const int id = enabled ? m_nIconId : m_nDisabledIconId;
    if (id == 0)
        return {};
    if (IconLookup())
        return IconLookup()(id);
    orvena::hooks::ReportNotInstalledOnce("Icon lookup");
    return {};
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect item = rect();
    const bool pushed = isDown();
    const bool disabled = !isEnabled();
    const bool focused = hasFocus();
    if (pushed && m_bTipShown)
        HideTip();

    p.fillRect(item, palette().color(QPalette::Button));
    QStyleOptionButton frame;
    frame.initFrom(this);
    frame.rect = item;
    // The focus flag is removed because the focus marks are drawn separately further down.
    frame.state = (frame.state & ~QStyle::State_HasFocus) | (pushed ? QStyle::State_Sunken : QStyle::State_Raised);
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &frame, &p, this);

    QString text = this->text();
    const int mnemonic = StripMnemonic(text);
    const QFont textFont = TextFont();
    const QFontMetrics fm(textFont);
    const QSize textSize(fm.horizontalAdvance(text), fm.height());
    // Only the current state's icon counts: a disabled button without a disabled icon centres its
    // text as if it had none. An id whose lookup yields nothing still reserves the icon's room.
    const bool hasIcon = (disabled ? m_nDisabledIconId : m_nIconId) != 0 ||
                         !(disabled ? m_disabledIcon : m_icon).isNull();
    const QSize iconSize(m_nIconWidth ? m_nIconWidth : 32, m_nIconHeight ? m_nIconHeight : 32);
    const Layout l = ComputeLayout(item, textSize, iconSize, m_nIconPos, hasIcon, !text.isEmpty(), pushed);
    const QRect textRect(l.text, textSize);
    const QRect iconRect(item.topLeft() + l.icon, iconSize);

    p.setFont(textFont);
    if (disabled) {
        // The embossed grey of disabled text; no mnemonic underline.
        p.setPen(palette().color(QPalette::Light));
        // The light copy, one pixel down and right, must come first so that the grey text lies on
        // top of it.
        p.drawText(textRect.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text);
        p.setPen(palette().color(QPalette::Disabled, QPalette::ButtonText));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    } else {
        p.setPen(m_TextColor);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    }
    if (hasIcon) {
        const QIcon icon = IconFor(!disabled);
        if (!icon.isNull())
            p.drawPixmap(iconRect, icon.pixmap(iconSize));
    }

    if (focused) {
        p.setPen(palette().color(QPalette::Shadow));
        p.drawRect(item.adjusted(0, 0, -1, -1));
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = item.adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
    if (pushed) {
        const int r = item.right();
        const int b = item.bottom();
        p.setPen(palette().color(QPalette::Shadow));
        p.drawLine(item.left(), b, item.left(), item.top());
        p.drawLine(item.left(), item.top(), r, item.top());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r, item.top(), r, b);
        p.drawLine(r, b, item.left(), b);
    }
    // The size test covers a trailing '&': "Save&" gives position 4 in a text of 4 letters, so
    // there is nothing to underline.
    if (mnemonic >= 0 && !disabled && mnemonic < text.size()) {
        const int before = fm.horizontalAdvance(text.left(mnemonic));
        const int letter = fm.horizontalAdvance(text.mid(mnemonic, 1));
        const int underlineY = l.text.y() + textSize.height();
        p.setPen(m_TextColor);
        p.drawLine(l.text.x() + before, underlineY, l.text.x() + before + letter - 1, underlineY);
    }
}

QFont CIconButton::TextFont() const
{
    QFont f = font();
    QString text = this->text();
    StripMnemonic(text);
    // Icons of both states are considered, so the font size does not jump when the button is
    // enabled or disabled.
    const bool hasIcon = m_nIconId != 0 || m_nDisabledIconId != 0 || !m_icon.isNull() || !m_disabledIcon.isNull();
    if (!hasIcon || text.isEmpty() || (m_nIconPos != IconLeft && m_nIconPos != IconRight))
        return f;
    // The text is centred in the room beside the icon (and its margin of 6):
    // it keeps a few pixels from the icon and from the other edge.
    const int room = width() - (m_nIconWidth ? m_nIconWidth : 32) - 6 - 2 * 4;
    // Captures f by reference, so each call measures the size just set. A button 100 wide with a
    // 32-pixel icon leaves 100 - 32 - 6 - 8 = 54 pixels.
    const auto fits = [&] { return QFontMetrics(f).horizontalAdvance(text) <= room; };
    // Qt reports a point size of -1 for a font set in pixels, as CreateButtonFont does, hence the
    // second loop. Both test the current size before shrinking it and stop at 5 points or 7
    // pixels, even if the text is still too wide.
    if (f.pointSizeF() > 0.0) {
        for (qreal points = f.pointSizeF() - 0.5; points >= 5.0 && !fits(); points -= 0.5)
            f.setPointSizeF(points);
    } else {
        for (int pixels = f.pixelSize() - 1; pixels >= 7 && !fits(); --pixels)
            f.setPixelSize(pixels);
    }
    return f;
}

// Null for a button that is itself a window or has no parent; DrawTip then shows nothing.
QWidget* CIconButton::TipWindow() const { return window() != this && parentWidget() ? parentWidget() : nullptr; }

void CIconButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    if (m_bTipEnabled && !m_bTipShown) {
        m_TipAnchor = QCursor::pos();
        MeasureTip();
        DrawTip();
        m_bTipShown = true;
    }
}

void CIconButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    if (m_bTipShown)
        HideTip();
}

// Does not look at m_bTipEnabled, which governs only the hover path in enterEvent.
void CIconButton::ShowTip()
{
    if (m_bTipShown)
        return;
    m_TipAnchor = QCursor::pos();
    MeasureTip();
    DrawTip();
    m_bTipShown = true;
}

// Measures with the tip window's font because the tip, as its child, inherits that font. The 4
// leaves two pixels on each side.
void CIconButton::MeasureTip()
{
    QWidget* w = TipWindow();
    const QFontMetrics fm(w ? w->font() : font());
    m_nTipWidth = fm.horizontalAdvance(m_strTipText) + 4;
    m_nTipHeight = fm.height() + 4;
}

void CIconButton::DrawTip()
{
    QWidget* w = TipWindow();
    if (!w)
        return;
    QRect r(m_TipAnchor, QSize(m_nTipWidth, m_nTipHeight));
    const int parentRight = w->mapToGlobal(QPoint(w->width(), 0)).x();
    // With the parent's right edge at 800, a tip 100 wide anchored at 750 moves to 695 and ends 5
    // pixels inside.
    if (r.x() + r.width() > parentRight)
        r.moveLeft(parentRight - 5 - r.width());
    m_TipRect = QRect(w->mapFromGlobal(r.topLeft()), r.size());
    SaveTipBackground();
    // Removes a tip left from an earlier DrawTip call; deleting null is harmless.
    delete m_tip.data();
    m_tip = new TipWidget(m_strTipText, w);
    m_tip->setGeometry(m_TipRect);
    m_tip->show();
    m_tip->raise();
}

void CIconButton::HideTip()
{
    RestoreTipBackground();
    m_bTipShown = false;
}

// The tip is a child widget of its own: the parent repaints what it covered,
// so there is no screen area to save.
void CIconButton::SaveTipBackground() {}

// Deletion is deferred because this can run inside the button's paintEvent. Clearing the pointer
// at once makes a second call do nothing.
void CIconButton::RestoreTipBackground()
{
    if (m_tip) {
        m_tip->hide();
        m_tip->deleteLater();
        m_tip = nullptr;
    }
}
