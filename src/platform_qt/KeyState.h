#pragma once
// Which keys are held right now. Qt can only ask for the modifier keys, while
// the tools test letter chords (V+F+B, S+V+K, M+I+K) and "X or Y held" by
// Windows virtual-key code, and key events go to the focused widget rather
// than to the view under the mouse. An application-wide event filter keeps
// the state of every key from its presses and releases.

#include <QObject>

#include <bitset>

class QEvent;

namespace orvena::platform {

// The Windows virtual-key code of a Qt key (letters and digits keep their
// ASCII code, Escape is 27, Delete 46 ...); 0 when the key has none.
int VirtualKeyFromQtKey(int qtKey);

class KeyStateTracker final : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; the most recent tracker is current.
    explicit KeyStateTracker(QObject* parent = nullptr);
    ~KeyStateTracker() override;

    // Mouse buttons (1 left, 2 right, 4 middle) and Shift, Ctrl, Alt (16, 17,
    // 18) come from Qt's own state; every other key from the tracked events.
    bool IsKeyDown(int virtualKey) const;
    void Clear() { m_down.reset(); }

    // Records a key event without delivering it: the Escape pump drops key
    // events before the tracker's filter would see them.
    void Observe(const QEvent* event);

    static KeyStateTracker* Current();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::bitset<256> m_down;
};

}   // namespace orvena::platform
