#include "dialogs/CMyComboBox.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace orvena::dialogs {

namespace {

class HeaderDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette palette = option.palette;
        QColor ground;
        QColor text = palette.color(QPalette::Text);
        if (index.row() == 0) {
            // The scroll bar's colour of the platform's style.
            ground = palette.color(QPalette::Button);
            text = QColor(255, 0, 0);
        } else if (option.state & QStyle::State_Selected) {
            ground = palette.color(QPalette::Highlight);
            text = palette.color(QPalette::HighlightedText);
        } else {
            ground = palette.color(QPalette::Base);
        }
        painter->save();
        painter->fillRect(option.rect, ground);
        painter->setPen(text);
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

}   // namespace

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new HeaderDelegate(this));
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == 0 && count() > 1)
            setCurrentIndex(1);
    });
}

}   // namespace orvena::dialogs
