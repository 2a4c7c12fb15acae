#pragma once
// A combo box whose first entry is a header: drawn in red on the scroll-bar
// colour and never left selected (choosing it selects the second entry).
// The other entries draw on the highlight colour when selected, else on the
// window colour.

#include <QComboBox>

namespace orvena::dialogs {

class CMyComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CMyComboBox(QWidget* parent = nullptr);
};

}   // namespace orvena::dialogs
