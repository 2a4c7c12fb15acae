#pragma once
// The Qt form of "Create Model" (template 445) on the dialog kit: the cone
// root, the root enlargement and the manufacturing in three group boxes,
// "Keep Old Data", OK and Cancel.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CCreateModelNewForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CCreateModelNewForm(QWidget* parent = nullptr);

    int coneAxis = -1;            // 0 "Stump", 1 "Z"
    float rootLength = 0.0f;      // mm
    float rootAngle = 0.0f;       // degrees
    float distance = 0.0f;        // mm
    float enlargement = 0.0f;     // mm
    int manufacturingType = -1;   // 0 "Milling", 1 "RP"
    float thickness = 0.0f;       // mm
    float holeRadius = 0.0f;      // mm
    int keepOldData = 0;
};

// Installs the form as the dialog factory of template 445.
void RegisterCreateModelNewForm();

}   // namespace orvena::dialogs
