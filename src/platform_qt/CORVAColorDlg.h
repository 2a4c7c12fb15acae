#pragma once
// The colour chooser of the object-colour commands: the framework's colour
// dialog that, once shown and again after every change of its size, moves
// (keeping its size) so that its right edge lies on the active view's right
// edge and its top on the view's top. Without an active view it stays where
// the framework put it.
//
// User-interface thread only.

#include <QColorDialog>

namespace orvena::ui {

class CORVAColorDlg : public QColorDialog {
public:
    CORVAColorDlg(const QColor& initial, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceAtActiveView();
};

}   // namespace orvena::ui
