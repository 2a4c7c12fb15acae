#include "platform_qt/QtStatus.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>

#include <algorithm>

#include "platform_qt/EscapePump.h"

namespace orvena::platform {
namespace {

bool OnGuiThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString ProgressFormat(const std::string& text)
{
    // QProgressBar expands %p, %v and %m in its format; a '%' of the text
    // must not start one of them.
    QString s = QString::fromStdString(text);
    s.replace(QLatin1Char('%'), QStringLiteral("%\u200B"));
    return s;
}

}   // namespace

QtStatus::QtStatus(QStatusBar* bar) : m_bar(bar)
{
    if (!bar)
        return;
    m_main = new QLabel(bar);
    bar->addWidget(m_main, 1);
    m_second = new QLabel(bar);
    m_second->setFixedWidth(600);
    bar->addPermanentWidget(m_second);
    m_progress = new QProgressBar(bar);
    m_progress->setFixedWidth(200);
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setFormat(QString());
    bar->addPermanentWidget(m_progress);
}

QtStatus::~QtStatus()
{
    while (m_waitDepth > 0)
        PopWaitCursor();
}

QLabel* QtStatus::TextPane(int pane) const { return pane == 0 ? m_main.data() : pane == 1 ? m_second.data() : nullptr; }

QProgressBar* QtStatus::ProgressPane() const { return m_progress.data(); }

void QtStatus::SetText(int pane, const std::string& text)
{
    if (pane < 0 || pane > 2 || !OnGuiThread())
        return;
    m_texts[static_cast<size_t>(pane)] = text;
    const std::string shown = m_translate ? m_translate(text) : text;
    if (pane == 2) {
        if (m_progress) {
            m_progress->setFormat(ProgressFormat(shown));
            m_progress->repaint();
        }
        return;
    }
    if (QLabel* label = TextPane(pane)) {
        label->setText(QString::fromStdString(shown));
        label->repaint();
    }
}

std::string QtStatus::GetText(int pane) const
{
    if (pane < 0 || pane > 2)
        return {};
    return m_texts[static_cast<size_t>(pane)];
}

bool QtStatus::SetProgress(int permille)
{
    if (!OnGuiThread())
        return false;
    if (m_progress) {
        m_progress->setValue(std::clamp(permille, 0, 1000));
        m_progress->repaint();
    }
    return PumpEventsDroppingInput();
}

void QtStatus::PushWaitCursor()
{
    if (!OnGuiThread())
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++m_waitDepth;
}

void QtStatus::PopWaitCursor()
{
    if (!OnGuiThread() || m_waitDepth == 0)
        return;
    QApplication::restoreOverrideCursor();
    --m_waitDepth;
}

}   // namespace orvena::platform
