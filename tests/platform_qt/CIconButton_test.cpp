/*
 * Tests the icon button at three levels: the layout arithmetic for text and icon, the choice of a
 * font that leaves room for the icon, and the pixels finally drawn. The layout function is static
 * and works from sizes alone, so its cases need no widget. The later tests build a button, set its
 * icon members and size, and then measure or grab it.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include "platform_qt/CIconButton.h"

namespace {

TEST(CIconButton, PlacesTextAndIconByTheirPosition)
{
    // Centred text starts at (100 - 30) / 2 = 35 and (40 - 12) / 2 = 14. An icon on the left sits
    // at x = 6 and moves the text by half its width, 35 + 12 = 47; on the right it sits at 100 -
    // 24 - 6 = 70 and the text at 35 - 12 = 23. Above and below work the same way vertically, and
    // a pushed button shifts both by one pixel.
    struct Case {
        int position;
        bool hasIcon;
        bool hasText;
        bool pushed;
        QPoint text;
        QPoint icon;
    };
    // A 100 x 40 button, text 30 x 12, icon 24 x 24.
    const Case cases[] = {
        {CIconButton::IconLeft, false, true, false, {35, 14}, {0, 0}},
        {CIconButton::IconLeft, true, true, false, {47, 14}, {6, 8}},
        {CIconButton::IconRight, true, true, false, {23, 14}, {70, 8}},
        {CIconButton::IconAbove, true, true, false, {35, 26}, {38, 6}},
        {CIconButton::IconBelow, true, true, false, {35, 2}, {38, 10}},
        {CIconButton::IconLeft, true, false, false, {0, 14}, {38, 8}},
        {CIconButton::IconLeft, true, true, true, {48, 15}, {7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " icon " << c.hasIcon << " text " << c.hasText
                                        << " pushed " << c.pushed);
        // Without text the width is 0 but the height stays 12, which is why the icon-only case
        // still expects a text y of 14.
        const auto l = CIconButton::ComputeLayout(QRect(0, 0, 100, 40), c.hasText ? QSize(30, 12) : QSize(0, 12),
                                                  QSize(24, 24), c.position, c.hasIcon, c.hasText, c.pushed);
        EXPECT_EQ(l.text, c.text);
        EXPECT_EQ(l.icon, c.icon);
    }
    QString text = "Sa&ve &all";
    // The argument is changed in place. Only the first ampersand, at index 2, is removed and its
    // index returned; the second stays, and -1 means there was none.
    EXPECT_EQ(CIconButton::StripMnemonic(text), 2);
    EXPECT_EQ(text, "Save &all");
    QString none = "Back";
    EXPECT_EQ(CIconButton::StripMnemonic(none), -1);
}

// A text too long for the room beside the icon is drawn in a smaller font and
// keeps clear of the icon; a text that fits keeps the button's font.
TEST(CIconButton, ALongTextKeepsClearOfTheIconBesideIt)
{
    QPixmap icon(32, 32);
    icon.fill(Qt::red);
    for (const int position : {CIconButton::IconLeft, CIconButton::IconRight}) {
        for (const char* text : {"Weiter", "Fertigstellen", "Fertigstellen!!"}) {
            SCOPED_TRACE(testing::Message() << "position " << position << " \"" << text << "\"");
            CIconButton b(QString::fromUtf8(text));
            b.m_icon = QIcon(icon);
            b.m_nIconPos = position;
            b.resize(96, 38);
            // Icon, position and size are set before this call because they determine how much
            // room the text has.
            const QFont f = b.TextFont();
            const QFontMetrics fm(f);
            const QSize textSize(fm.horizontalAdvance(b.text()), fm.height());
            const auto l = CIconButton::ComputeLayout(b.rect(), textSize, QSize(32, 32), position, true, true, false);
            const QRect textRect(l.text, textSize);
            const QRect iconRect(l.icon, QSize(32, 32));
            EXPECT_FALSE(textRect.intersects(iconRect)) << textRect.x() << "+" << textRect.width();
            EXPECT_GE(textRect.left(), 0);
            // QRect::right() is left + width - 1, so the last usable column of a 96 pixel button
            // is 95.
            EXPECT_LE(textRect.right(), b.width() - 1);
            // The sum leaves 96 - 32 - 14 = 50 pixels. Only a text that fits them in the button's
            // own font must keep that font, so the check holds whichever font the system supplies.
            if (QFontMetrics(b.font()).horizontalAdvance(b.text()) <= 96 - 32 - 14) {
                EXPECT_EQ(f, b.font());
            }
        }
    }
}

// Returns the smallest rectangle around all pixels of the colour, ignoring alpha, and stores their
// number in count. Without a match the rectangle is null and the count 0. The rectangle alone
// could hide gaps, which the count reveals.
QRect Bounds(const QImage& image, QRgb colour, int* count)
{
    QRect r;
    *count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                r |= QRect(x, y, 1, 1);
                ++*count;
            }
    return r;
}

TEST(CIconButton, DrawsAZeroSizedIconAt32PixelsAndTheDisabledIconWhenDisabled)
{
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0));
    QPixmap blue(16, 16);
    blue.fill(QColor(0, 0, 255));
    CIconButton b;
    b.resize(80, 48);
    b.m_nIconWidth = 0;
    b.m_nIconHeight = 0;
    b.m_icon = QIcon(red);
    b.m_disabledIcon = QIcon(blue);

    int count = 0;
    QImage enabled = b.grab().toImage();
    // The 16 pixel icon is enlarged to 32 and centred: (80 - 32) / 2 = 24 and (48 - 32) / 2 = 8.
    EXPECT_EQ(Bounds(enabled, qRgb(255, 0, 0), &count), QRect(24, 8, 32, 32));
    EXPECT_EQ(count, 32 * 32);

    b.Disable();
    QImage disabled = b.grab().toImage();
    Bounds(disabled, qRgb(255, 0, 0), &count);
    // No red may remain, so the disabled icon replaces the normal one and is not drawn over part
    // of it.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Bounds(disabled, qRgb(0, 0, 255), &count), QRect(24, 8, 32, 32));
}

}   // namespace
