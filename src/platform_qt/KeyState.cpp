/*
 * Turns key presses and releases into a table of held keys, indexed by virtual-key code. Events
 * enter through the application filter or through a direct call of Observe, and both set or clear
 * one bit in m_down. IsKeyDown reads that table, but asks Qt for mouse buttons and modifiers. The
 * latest tracker is reachable through Current, which gives null when none is registered.
 */
#include "platform_qt/KeyState.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace orvena::platform {
namespace {
KeyStateTracker* g_current = nullptr;
}

int VirtualKeyFromQtKey(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;   // same codes as the virtual keys
    // The F keys are consecutive on both sides: F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab. Both must share code 9, or a Tab pressed with Shift and
    // released without it would stay held.
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Plus:
        return 187;   // VK_OEM_PLUS
    case Qt::Key_Comma:
        return 188;   // VK_OEM_COMMA
    case Qt::Key_Minus:
        return 189;   // VK_OEM_MINUS
    case Qt::Key_Period:
        return 190;   // VK_OEM_PERIOD
    default:
        return 0;
    }
}

KeyStateTracker::KeyStateTracker(QObject* parent) : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
    g_current = this;
}

KeyStateTracker::~KeyStateTracker()
{
    // An older tracker that goes must not unregister a newer one.
    if (g_current == this)
        g_current = nullptr;
}

KeyStateTracker* KeyStateTracker::Current() { return g_current; }

bool KeyStateTracker::IsKeyDown(int vk) const
{
    switch (vk) {
    case 1:
        return QGuiApplication::mouseButtons() & Qt::LeftButton;
    case 2:
        return QGuiApplication::mouseButtons() & Qt::RightButton;
    case 4:
        return QGuiApplication::mouseButtons() & Qt::MiddleButton;
    // queryKeyboardModifiers asks the window system itself, so the answer holds even when the key
    // events have not been processed.
    case 16:
        return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    case 17:
        return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    case 18:
        return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    default:
        // The range test must come first: bitset::test throws for an index of 256 or more.
        return vk > 0 && vk < 256 && m_down.test(static_cast<size_t>(vk));
    }
}

void KeyStateTracker::Observe(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<const QKeyEvent*>(event);
        // Repeats of a held key may come as release and press pairs, which would make it look
        // released for a moment.
        if (key->isAutoRepeat())
            return;
        int vk = VirtualKeyFromQtKey(key->key());
        if (vk > 0 && vk < 256)
            m_down.set(static_cast<size_t>(vk), event->type() == QEvent::KeyPress);
        return;
    }
    case QEvent::ApplicationDeactivate:
        // Releases that happen while another program has the focus never reach us.
        m_down.reset();
        return;
    default:
        return;
    }
}

bool KeyStateTracker::eventFilter(QObject* watched, QEvent* event)
{
    // A key event passed on from child to parent comes through here repeatedly; setting the same
    // bit again changes nothing.
    Observe(event);
    return QObject::eventFilter(watched, event);
}

}   // namespace orvena::platform
