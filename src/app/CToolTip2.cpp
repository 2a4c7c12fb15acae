/*
 * A text and a visible flag drive this popup. Show stores and displays in one step, while SetText
 * followed by ShowAt splits the two; both routes end in Paint, which sizes, places and raises the
 * window and asks for a repaint, and paintEvent then draws from the stored text.
 */
#include "app/CToolTip2.h"

#include <QFontMetrics>
#include <QPainter>
#include <QToolTip>

CToolTip2::CToolTip2(QWidget* parentView)
    : QWidget(parentView, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_pParentView(parentView)
{
    setObjectName(QStringLiteral("StepBarToolTip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
}

void CToolTip2::Show(const QString& text, const QPoint& point)
{
    if (text == m_text)
        return;
    m_text = text.trimmed();
    if (m_text.isEmpty())
        return;
    m_anchor = point;
    m_bVisible = true;
    Paint(point);
}

void CToolTip2::Hide()
{
    if (!m_bVisible)
        return;
    m_text.clear();
    hide();
    m_bVisible = false;
}

void CToolTip2::SetText(const QString& text)
{
    QString t = text;
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    m_text = t;
}

void CToolTip2::ShowAt(const QPoint& point)
{
    if (m_bVisible || m_text.isEmpty())
        return;
    m_anchor = point;
    m_bVisible = true;
    Paint(point);
}

void CToolTip2::Paint(const QPoint& point)
{
    // The box is the text plus 3 pixels of margin each side and the frame.
    const QFontMetrics metrics(font());
    // The 7 is twice the 3 pixel margin plus one for the frame: text 40 wide and 13 high gives a
    // 47 by 20 box.
    const QSize box(metrics.horizontalAdvance(m_text) + 7, metrics.height() + 7);
    const QPoint topLeft = m_pParentView ? m_pParentView->mapToGlobal(point) : point;
    setGeometry(QRect(topLeft + QPoint(1, 1), box));
    show();
    raise();
    update();
}

void CToolTip2::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(palette().color(QPalette::ToolTipBase));
    // A one pixel outline reaches a pixel past the rectangle's size, so without the -1 the right
    // and bottom edges would be clipped.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::ToolTipText));
    const QFontMetrics metrics(font());
    p.drawText(QPoint(3, 3 + metrics.ascent()), m_text);
}
