#include "platform_qt/QtStatus.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>

#include <algorithm>
#include <chrono>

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

// The least time between two paints, and the share of the time they may take.
constexpr double kMinPaintSpacing = 0.05;
constexpr double kPaintCostFactor = 9.0;

}   // namespace

QtStatus::QtStatus(QStatusBar* bar) : m_bar(bar), m_minSpacing(kMinPaintSpacing), m_costFactor(kPaintCostFactor)
{
    if (!bar)
        return;
    m_main = new QLabel(bar);
    bar->addWidget(m_main, 1);
    m_second = new QLabel(bar);
    // 600 pixels, or what a longer guidance needs (taken from the first pane).
    m_second->setMinimumWidth(600);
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
    QWidget* widget = nullptr;
    if (pane == 2) {
        if (m_progress)
            m_progress->setFormat(ProgressFormat(shown));
        widget = m_progress.data();
    } else if (QLabel* label = TextPane(pane)) {
        label->setText(QString::fromStdString(shown));
        widget = label;
    }
    // Otherwise the text is painted with the next pump or paint.
    if (widget && PaintDue()) {
        const double started = Now();
        widget->repaint();
        PaintDone(started);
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
        // setValue paints the bar at once; it is painted with the rest of the
        // window by the next pump, or when the event loop runs again.
        m_progress->setUpdatesEnabled(false);
        m_progress->setValue(std::clamp(permille, 0, 1000));
        m_progress->setUpdatesEnabled(true);
    }
    if (!m_bOperationPumpOwed && !PaintDue())
        return false;
    m_bOperationPumpOwed = false;
    const double started = Now();
    ++m_nPumps;
    const bool escape = PumpEventsDroppingInput();
    PaintDone(started);
    return escape;
}

void QtStatus::BeginOperation()
{
    // A text painted before that first call (the step's "Processing...")
    // spaces the next paint, but not this pump.
    if (OnGuiThread())
        m_bOperationPumpOwed = true;
}

double QtStatus::Now() const
{
    if (m_now)
        return m_now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool QtStatus::PaintDue() const { return Now() >= m_nextPaintAt; }

void QtStatus::PaintDone(double started)
{
    const double ended = Now();
    m_nextPaintAt = ended + std::max(m_minSpacing, m_costFactor * (ended - started));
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

namespace orvena::platform {

IStatus::PaneLayout QtStatus::GetProgressPaneLayout() const { return m_layout; }

void QtStatus::SetProgressPaneLayout(const PaneLayout& layout)
{
    m_layout = layout;
    if (!m_progress || !OnGuiThread())
        return;
    if (layout.textPane) {
        // The bar's chunk is made invisible, so that only its text shows.
        m_progress->setStyleSheet(
            QStringLiteral("QProgressBar { border: none; background: transparent; }"
                           "QProgressBar::chunk { background: transparent; }"));
        m_progress->setValue(m_progress->minimum());
        m_progress->setFixedWidth(layout.width > 0 ? layout.width : 200);
    } else {
        m_progress->setStyleSheet(QString());
        m_progress->setRange(0, 1000);
        m_progress->setValue(0);
        m_progress->setFixedWidth(layout.width > 0 ? layout.width : 200);
    }
    m_progress->repaint();
}

IStatus::PumpResult QtStatus::PumpEventsWatchingClick(int watchId)
{
    PumpResult result;
    if (!OnGuiThread())
        return result;
    ++m_nPumps;
    result.clicked = orvena::platform::PumpEventsWatchingClick(watchId);
    return result;
}

}   // namespace orvena::platform
