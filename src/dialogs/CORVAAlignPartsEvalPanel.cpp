#include "dialogs/CORVAAlignPartsEvalPanel.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QShowEvent>

#include "platform_qt/CResizingDialog.h"
#include "scanners/intraoral/CORVAAlignPartsEvalDlg.h"

namespace orvena::dialogs {

namespace {

constexpr int InitialWidth = 560;
constexpr int InitialHeight = 300;
constexpr int Margin = 7;
// Lines scrolled below the end after every append.
constexpr int ScrollLines = 2;

class CAlignPartsEvalForm : public CResizingDialog {
public:
    explicit CAlignPartsEvalForm(CORVAAlignPartsEvalDlg& report, QWidget* parent)
        : CResizingDialog(CORVAAlignPartsEvalDlg::IDD, parent), m_report(report)
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setWindowIcon(QApplication::windowIcon());
        resize(InitialWidth, InitialHeight);
        m_pEdit = static_cast<QPlainTextEdit*>(
            AddControl({CORVAAlignPartsEvalDlg::IDC_RICHEDIT, orvena::ui::Ctl::MultiLine, "",
                        QRect(Margin, Margin, InitialWidth - 2 * Margin, InitialHeight - 2 * Margin)}));
        m_pEdit->setReadOnly(true);
        m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
        AddControlAnchor(CORVAAlignPartsEvalDlg::IDC_RICHEDIT, AnchorStretchWidth | AnchorStretchHeight);
    }

    void SetText(const std::string& text)
    {
        m_pEdit->setPlainText(QString::fromStdString(text));
        QScrollBar* bar = m_pEdit->verticalScrollBar();
        bar->setValue(bar->maximum());
        for (int k = 0; k < ScrollLines; ++k)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        m_pEdit->viewport()->repaint();
    }

    // The report has gone (it ends the window itself): no call back.
    void Detach() { m_bDetached = true; }

protected:
    bool OnInitDialog() override
    {
        CResizingDialog::OnInitDialog();
        setWindowIcon(QApplication::windowIcon());
        return true;
    }
    void OnCancel() override
    {
        if (m_bDetached) {
            DestroyWindow();
            return;
        }
        m_bDetached = true;
        m_report.OnCancel();   // ends this window through Destroy, then deletes the report
    }
    void PostNcDestroy() override { deleteLater(); }
    void showEvent(QShowEvent* event) override
    {
        CResizingDialog::showEvent(event);
        if (!m_bPlaced) {
            m_bPlaced = true;
            Place();
        }
    }

private:
    void Place()
    {
        QWidget* main = MainWindow();
        QWidget* view = ActiveView();
        if (!main || !view)
            return;
        const int right = main->frameGeometry().right() + 1;
        const int bottom = view->mapToGlobal(QPoint(0, view->height())).y();
        move(right - frameGeometry().width(), bottom - frameGeometry().height());
        view->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
    }

    CORVAAlignPartsEvalDlg& m_report;
    QPlainTextEdit* m_pEdit = nullptr;
    bool m_bDetached = false;
    bool m_bPlaced = false;
};

class AlignPartsEvalWindow : public CAlignPartsEvalWindow {
public:
    AlignPartsEvalWindow(CORVAAlignPartsEvalDlg& report, QWidget* parent)
        : m_pForm(new CAlignPartsEvalForm(report, parent))
    {
        m_pForm->Create(false);
    }
    ~AlignPartsEvalWindow() override { Destroy(); }

    void SetText(const std::string& text) override
    {
        if (m_pForm)
            m_pForm->SetText(text);
    }
    void SetTitle(const std::string& title) override
    {
        if (m_pForm)
            m_pForm->setWindowTitle(QString::fromStdString(title));
    }
    void Show() override
    {
        if (m_pForm)
            m_pForm->show();
    }
    void Destroy() override
    {
        if (!m_pForm)
            return;
        CAlignPartsEvalForm* form = m_pForm;
        m_pForm = nullptr;
        form->Detach();
        form->DestroyWindow();
    }

private:
    QPointer<CAlignPartsEvalForm> m_pForm;
};

}   // namespace

void RegisterAlignPartsEvalPanel()
{
    CORVAAlignPartsEvalDlg::SetWindowFactory(
        [](CORVAAlignPartsEvalDlg& report, void* parent) -> std::unique_ptr<CAlignPartsEvalWindow> {
            QWidget* owner = parent ? static_cast<QWidget*>(parent) : orvena::ui::DialogBase::MainWindow();
            return std::make_unique<AlignPartsEvalWindow>(report, owner);
        });
}

}   // namespace orvena::dialogs
