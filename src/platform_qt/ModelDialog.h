#pragma once
// The dialog built from a DialogModel alone, for parameter dialogs that have
// no widget class of their own: one row per field (label and edit field,
// check box or drop-down list), each control under the field's control id,
// with OK and Cancel below. The model changes only on OK.

#include <string>
#include <vector>

#include "platform/DialogModel.h"
#include "platform_qt/DialogBase.h"

namespace orvena::ui {

class ModelDialog final : public DialogBase {
    Q_OBJECT
public:
    ModelDialog(platform::DialogModel& model, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

private:
    struct Value {
        double number = 0.0;
        int integer = 0;
        bool flag = false;
        int choice = 0;
        std::string text;
    };
    void ConnectLiveChange(size_t index);

    platform::DialogModel& m_model;
    std::vector<Value> m_values;   // sized once: the bindings point into it
};

}   // namespace orvena::ui
