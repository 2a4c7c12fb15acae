#pragma once
// A dialog the user may resize: registered controls move or stretch with the
// right and bottom edges, the size at creation is the smallest size, a size
// grip sits in the bottom-right corner, and the last outer size is kept in
// the settings profile under the section named by the template id in
// lower-case hexadecimal (template 198 gives "c6"), keys "CX" and "CY".
// A size is written only when the user resized the dialog during its life.

#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

#include "platform_qt/DialogBase.h"

class CResizingDialog : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    // AnchorFlags: stretching takes precedence over moving on the same axis.
    enum AnchorFlags {
        AnchorMoveRight = 1,
        AnchorMoveDown = 2,
        AnchorStretchWidth = 4,
        AnchorStretchHeight = 8,
    };

    CResizingDialog(int templateId, QWidget* parent = nullptr);
    ~CResizingDialog() override;

    // Registers a control placed at a fixed client rectangle (not by a
    // layout); flags 0 add nothing. Call before the dialog opens.
    void AddControlAnchor(int controlId, int flags);
    // Section of the remembered size: "%x" of the template id.
    virtual std::string GetProfileSection() const;

    bool m_bRememberSize = true;
    bool m_bDrawGripper = true;
    QSize m_minSize;        // client size at creation
    int m_nLastWidth = 0;   // client size at the last size event
    int m_nLastHeight = 0;
    bool m_bResized = false;
    std::vector<uint32_t> m_anchors;   // flags << 16 | control id

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SaveSize();
    void ApplyRememberedOuterSize();

    QSize m_rememberedOuter;   // CX, CY read at opening
    QSize m_restoreClient;     // the client size the restore asked for
    bool m_sizeSaved = false;
};
