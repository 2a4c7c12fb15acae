/*
 * Keeps anchored controls in step with the window size and carries the outer size from one opening
 * to the next. OnInitDialog records the starting size and asks for the remembered one; the size
 * events that follow shift the controls by the difference to the last size seen. A restore is told
 * apart from a resize by the user through m_restoreClient, because only the latter may cause a
 * write. SaveSize runs on destruction and clears the recorded sizes.
 */
#include "platform_qt/CResizingDialog.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

#include "core/CORVAString.h"
#include "platform/Services.h"

CResizingDialog::CResizingDialog(int templateId, QWidget* parent) : DialogBase(templateId, parent) {}

CResizingDialog::~CResizingDialog()
{
    // Deleted without DestroyWindow (its owner went first): still remember the size.
    SaveSize();
}

void CResizingDialog::AddControlAnchor(int controlId, int flags)
{
    if (flags == 0)
        return;
    // Flags go in the upper 16 bits and the id in the lower 16: flags 6 with id 1001 (0x3E9) give
    // 0x000603E9. Higher bits of either are cut off.
    m_anchors.push_back(static_cast<uint32_t>(flags & 0xFFFF) << 16 | static_cast<uint32_t>(controlId & 0xFFFF));
}

std::string CResizingDialog::GetProfileSection() const { return StrPrintf("%x", static_cast<unsigned>(TemplateId())); }

bool CResizingDialog::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // WA_Resized is set once a size was given explicitly; only a dialog without one is fitted to
    // its contents.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    m_minSize = size();
    setMinimumSize(m_minSize);
    setSizeGripEnabled(m_bDrawGripper);
    m_nLastWidth = width();
    m_nLastHeight = height();
    m_bResized = false;
    m_sizeSaved = false;
    m_rememberedOuter = QSize();
    if (m_bRememberSize) {
        auto& profile = orvena::platform::Profile();
        const std::string section = GetProfileSection();
        const int cx = profile.GetInt(section, "CX", 0);
        const int cy = profile.GetInt(section, "CY", 0);
        // A missing key reads as 0, so both must be present before a size is restored.
        if (cx != 0 && cy != 0) {
            m_rememberedOuter = QSize(cx, cy);
            ApplyRememberedOuterSize();
        }
    }
    return true;
}

// CX and CY are the outer size, while resize() sets the client size. Before
// the first show the frame is unknown and taken as that of the owner window;
// once shown, the size is corrected with the real frame.
void CResizingDialog::ApplyRememberedOuterSize()
{
    if (!m_rememberedOuter.isValid())
        return;
    QSize frame = frameGeometry().size() - size();
    if (!isVisible() && parentWidget() && parentWidget()->window()->isVisible()) {
        QWidget* owner = parentWidget()->window();
        frame = owner->frameGeometry().size() - owner->size();
    }
    // An outer size of 640 x 480 with a 16 x 39 frame gives a client size of 624 x 441, raised to
    // the minimum where it is smaller.
    const QSize client = (m_rememberedOuter - frame).expandedTo(m_minSize);
    // No size event would follow, and m_restoreClient would stay set and hide a later resize by
    // the user to that same size.
    if (client == size())
        return;
    m_restoreClient = client;
    resize(client);
}

void CResizingDialog::showEvent(QShowEvent* event)
{
    DialogBase::showEvent(event);
    if (m_rememberedOuter.isValid())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !m_bResized)
                ApplyRememberedOuterSize();
        });
}

void CResizingDialog::resizeEvent(QResizeEvent* event)
{
    DialogBase::resizeEvent(event);
    if (isMinimized())
        return;
    const int w = event->size().width();
    const int h = event->size().height();
    // A last width of 0 means not yet opened or already saved; such events leave the controls
    // alone.
    if (m_nLastWidth != 0 && (w != m_nLastWidth || h != m_nLastHeight)) {
        // The restore of the remembered size is no resize by the user.
        if (event->size() == m_restoreClient)
            m_restoreClient = QSize();
        else
            m_bResized = true;
        // From 400 to 450 wide, dw is 50: a control moving right goes from x 300 to 350, a
        // stretching one from width 100 to 150.
        const int dw = w - m_nLastWidth;
        const int dh = h - m_nLastHeight;
        for (uint32_t anchor : m_anchors) {
            const int flags = static_cast<int>(anchor >> 16);
            QWidget* control = FindControl(static_cast<int>(anchor & 0xFFFF));
            if (!control || !flags)
                continue;
            QRect r = control->geometry();
            if (flags & AnchorStretchWidth)
                r.setWidth(r.width() + dw);
            else if (flags & AnchorMoveRight)
                r.translate(dw, 0);
            if (flags & AnchorStretchHeight)
                r.setHeight(r.height() + dh);
            else if (flags & AnchorMoveDown)
                r.translate(0, dh);
            control->setGeometry(r);
        }
    }
    m_nLastWidth = w;
    m_nLastHeight = h;
}

void CResizingDialog::OnDestroy()
{
    SaveSize();
    DialogBase::OnDestroy();
}

void CResizingDialog::SaveSize()
{
    // OnDestroy and the destructor both come here; the flag lets only the first call of an opening
    // write.
    if (m_sizeSaved)
        return;
    m_sizeSaved = true;
    if (m_bRememberSize && m_bResized && (m_nLastWidth != 0 || m_nLastHeight != 0)) {
        const QSize outer = frameGeometry().size();
        auto& profile = orvena::platform::Profile();
        const std::string section = GetProfileSection();
        profile.WriteInt(section, "CX", outer.width());
        profile.WriteInt(section, "CY", outer.height());
    }
    m_nLastWidth = 0;
    m_nLastHeight = 0;
    m_minSize = QSize();
    m_bResized = false;
}
