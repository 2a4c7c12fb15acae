#pragma once
// The hover text of the views' step bar: a small frameless popup with one line
// of text in the system's tooltip font and colours, inside a black frame,
// placed one pixel right of and below a point of its parent view.
//
// User-interface thread only.

#include <QPoint>
#include <QString>
#include <QWidget>

class CToolTip2 : public QWidget {
public:
    explicit CToolTip2(QWidget* parentView);

    // Nothing when the text equals the current one; otherwise stores it
    // trimmed at both ends and, when it is not empty, shows it at the client
    // point of the parent.
    void Show(const QString& text, const QPoint& point);
    // When visible: empties the text and hides the window.
    void Hide();
    // Stores a text trimmed at the right.
    void SetText(const QString& text);
    // Shows the current text at a point when hidden and the text is not empty.
    void ShowAt(const QPoint& point);

    const QString& Text() const { return m_text; }
    bool IsShown() const { return m_bVisible; }
    QPoint Anchor() const { return m_anchor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Paint(const QPoint& point);

    QString m_text;
    QWidget* m_pParentView;
    bool m_bVisible = false;
    QPoint m_anchor;
};
