#pragma once
// Scripting a modal form of the running program by control id: acting on it
// once its modal loop shows it, typing into an edit, clicking a button.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <string>

#include "platform_qt/DialogBase.h"

namespace orvena::test {

// Acts on the form once a modal loop shows it; *seen tells whether it came.
template <class Form>
void WhenOpen(std::function<void(Form*)> act, bool* seen)
{
    *seen = false;
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, seen] {
        if (auto* form = qobject_cast<Form*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *seen = true;
            act(form);
        }
    });
    timer->start();
}

inline void Type(orvena::ui::DialogBase* form, int id, const std::string& text)
{
    auto* edit = form->Control<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(QString::fromStdString(text));
}

inline void Click(orvena::ui::DialogBase* form, int id)
{
    auto* button = form->Control<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// A numeric field of a settings dialog: control id, the setting behind it,
// what a preset shows, what the test types and the value that comes back.
template <class Settings, class Value>
struct FieldRow {
    int id;
    Value Settings::*member;
    const char* shown;
    const char* typed;
    Value read;
};

}   // namespace orvena::test
