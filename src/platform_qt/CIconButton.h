#pragma once
// A push button that draws itself: an icon left of, right of, above or below
// its text, its own pushed, disabled and focused looks, and the underline of
// its mnemonic letter. It can also show a small yellow hover tip over its
// parent, which nothing in this program switches on.

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

class CIconButton : public QPushButton {
    Q_OBJECT
public:
    enum IconPosition { IconLeft = 0, IconRight = 1, IconAbove = 2, IconBelow = 3 };

    // The font the owner may describe before calling CreateButtonFont.
    struct FontDescription {
        int height = 0;   // pixels; 0: the widget's font size
        int width = 0;
        int weight = 0;   // 0: normal; 700: bold
        uint8_t italic = 0;
        uint8_t underline = 0;
        uint8_t strikeOut = 0;
        uint8_t pitchAndFamily = 0;
        uint8_t charSet = 0;
    };

    // Where text and icon go in a button of the given size.
    struct Layout {
        QPoint text;   // top-left of the text
        QPoint icon;   // top-left of the icon, relative to the item rectangle
    };

    explicit CIconButton(QWidget* parent = nullptr);
    CIconButton(const QString& text, QWidget* parent = nullptr);

    // Enable and disable with an immediate repaint.
    void Enable();
    void Disable();
    void CreateButtonFont();
    // Removes the first '&' of the text; its position, or -1 when there is none.
    static int StripMnemonic(QString& text);
    // The placement rules of the drawing (integer halving throughout). The
    // icon size is the one drawn (0 already replaced by 32).
    static Layout ComputeLayout(const QRect& item, QSize textSize, QSize iconSize, int iconPosition, bool hasIcon,
                                bool hasText, bool pushed);

    // The font the text is drawn in: the button's, or a smaller one where the
    // text would otherwise run into an icon beside it.
    QFont TextFont() const;

    void ShowTip();
    void MeasureTip();
    void DrawTip();
    void HideTip();
    void SaveTipBackground();
    void RestoreTipBackground();

    // The icons of the resource ids; the application installs the lookup.
    static void SetIconLookup(std::function<QIcon(int resourceId)> lookup);

    int m_nIconPos = IconLeft;
    FontDescription m_Font;
    QString m_strFaceName;
    int m_nIconWidth = 32;   // 0 counts as 32 when drawn
    int m_nIconHeight = 32;
    uint16_t m_nIconId = 0;   // 0: no icon
    uint16_t m_nDisabledIconId = 0;
    QIcon m_icon;   // used when set, else looked up by id
    QIcon m_disabledIcon;
    QColor m_TextColor;
    bool m_bTipEnabled = false;
    bool m_bTipShown = false;
    QString m_strTipText;
    int m_nTipWidth = 0;
    int m_nTipHeight = 0;
    QPoint m_TipAnchor;   // screen position of the cursor when the tip was asked for
    QRect m_TipRect;      // in the tip window's coordinates

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QIcon IconFor(bool enabled) const;
    QWidget* TipWindow() const;

    QPointer<QWidget> m_tip;
};
