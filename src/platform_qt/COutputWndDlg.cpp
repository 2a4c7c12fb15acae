#include "platform_qt/COutputWndDlg.h"

#include <algorithm>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCursor>
#include <QThread>
#include <QTimer>

namespace {

bool OnGuiThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

constexpr int InitialWidth = 520;
constexpr int InitialHeight = 240;
constexpr int Margin = 7;

}   // namespace

COutputWndDlg::COutputWndDlg(QWidget* parent) : CResizingDialog(IDD, parent)
{
    setWindowTitle(QCoreApplication::translate("COutputWndDlg", "Orvena Output Window"));
    setWindowIcon(QApplication::windowIcon());
    resize(InitialWidth, InitialHeight);
    m_pEdit = static_cast<QPlainTextEdit*>(
        AddControl({IDC_RICHEDIT, orvena::ui::Ctl::MultiLine, "",
                    QRect(Margin, Margin, InitialWidth - 2 * Margin, InitialHeight - 2 * Margin)}));
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    AddControlAnchor(IDC_RICHEDIT, AnchorStretchWidth | AnchorStretchHeight);
}

COutputWndDlg::~COutputWndDlg() = default;

bool COutputWndDlg::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    setWindowIcon(QApplication::windowIcon());
    return true;
}

// Right edge on the active view's right edge, bottom on its bottom edge,
// size kept: the lower left corner is the tray wizard's, whose Back and Next
// must stay in reach. The keyboard focus goes back to the view.
void COutputWndDlg::Place()
{
    QWidget* main = MainWindow();
    QWidget* view = ActiveView();
    if (!main || !view)
        return;
    const QPoint viewBottomRight = view->mapToGlobal(QPoint(view->width(), view->height()));
    const int left = std::max(main->frameGeometry().left(), viewBottomRight.x() - frameGeometry().width());
    move(left, viewBottomRight.y() - frameGeometry().height());
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
}

void COutputWndDlg::showEvent(QShowEvent* event)
{
    CResizingDialog::showEvent(event);
    if (!m_bPlaced) {
        m_bPlaced = true;
        Place();
        QTimer::singleShot(0, this, [this] { Place(); });
    }
}

void COutputWndDlg::AppendText(const std::string& text)
{
    if (!OnGuiThread()) {
        QMetaObject::invokeMethod(
            this, [this, text] { AppendText(text); }, Qt::QueuedConnection);
        return;
    }
    m_strText += text;
    if (m_bControlStale) {
        m_pEdit->setPlainText(QString::fromStdString(m_strText));
        m_bControlStale = false;
    } else {
        // Appending instead of setting the whole buffer again keeps a long
        // session's log from growing quadratic in cost; the text is the same.
        QTextCursor cursor(m_pEdit->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString::fromStdString(text));
    }
    QScrollBar* bar = m_pEdit->verticalScrollBar();
    bar->setValue(bar->maximum());
    m_pEdit->viewport()->repaint();
}

void COutputWndDlg::ClearText()
{
    if (!OnGuiThread()) {
        QMetaObject::invokeMethod(
            this, [this] { ClearText(); }, Qt::QueuedConnection);
        return;
    }
    m_strText.clear();
    m_bControlStale = true;
}

void COutputWndDlg::Destroy()
{
    if (!OnGuiThread()) {
        QMetaObject::invokeMethod(
            this, [this] { Destroy(); }, Qt::QueuedConnection);
        return;
    }
    DestroyWindow();
}

void COutputWndDlg::OnCancel()
{
    if (m_pMonitor)
        m_pMonitor->CloseOutputWindow();   // calls Destroy
    else
        DestroyWindow();
}

void COutputWndDlg::PostNcDestroy() { deleteLater(); }
