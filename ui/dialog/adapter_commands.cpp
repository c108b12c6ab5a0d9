// Connect, Disconnect, closing, and the watch for a lost adapter.
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "link/connect.h"
#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/localization.h"
#include "ui/widgets/accessible_widgets.h"
#include "ui/widgets/busy_cursor.h"
#include "ui/widgets/scan_progress.h"

namespace tmv14 {
namespace {
// The process's exit status after the user confirms the connection-lost box.
constexpr int ExitAdapterLost = 1;
}  // namespace

// Looks for an adapter and a gateway, stores what was found, then lets the outcome decide the
// icons, buttons and box. Only Connected changes the buttons; the other outcomes leave them as
// they were.
void VER36UvadariradAza::OnConnect() {
    // Both icons start as failed, so each case below only changes those for which it knows better.
    m_stStateDongle->setPixmap(m_hIconFail);
    m_stStateGateway->setPixmap(m_hIconFail);
    ConnectResult result;
    {
        // The block ends before a message box opens, so the busy cursor and the progress window
        // are gone by then.
        BusyCursor busy;
        ScanProgressWindow progress(
            this, LoadLangString(IDS_BOX_TITLE, m_strLangModule), [this](int address) {
                return LoadLangString(IDS_SCAN_PROGRESS, m_strLangModule).arg(address);
            });
        result = ConnectGateway(
            adapter_, [&](int address) { return progress.Probe(address); }, scanRange_);
    }
    // Stored before the switch because OnDeviceChange(), called for AdapterLost, works on
    // m_hAdapter and returns at once when it is null.
    m_hAdapter = result.handle;  // a handle already held is replaced, not closed
    m_gatewayAddr = result.gateway;

    switch (result.outcome) {
        case ConnectOutcome::NoAdapter:
            ShowBox(MessageBox::Icon::Error, IDS_NO_ADAPTER, IDS_BOX_TITLE);
            break;
        case ConnectOutcome::TooManyAdapters:
            ShowBox(MessageBox::Icon::Error, IDS_TOO_MANY_ADAPTERS, IDS_BOX_TITLE);
            m_stStateDongle->setPixmap(m_hIconWarn);
            break;
        case ConnectOutcome::NoGateway:
            m_stStateDongle->setPixmap(m_hIconOk);
            ShowBox(MessageBox::Icon::Error, IDS_NO_GATEWAY, IDS_BOX_TITLE);
            break;
        case ConnectOutcome::AdapterLost:
            OnDeviceChange();
            break;
        case ConnectOutcome::Connected:
            m_stStateDongle->setPixmap(m_hIconOk);
            m_stStateGateway->setPixmap(m_hIconOk);
            m_btnWrite->setEnabled(true);
            m_btnRead->setEnabled(true);
            GetDlgItem(IDC_DISCONNECT)->setEnabled(true);
            m_btnConnect->setEnabled(false);
            // Has a value only when writing needs consent, so a connection without that need shows
            // no box.
            if (sharedBus_) {
                MessageBox::Show(this, MessageBox::Icon::Information,
                                 LoadLangString(IDS_BOX_TITLE, m_strLangModule),
                                 FoundDeviceText(IDS_BUS_DEVICE_FOUND));
            }
            break;
    }
    // The text is derived from the pixmaps the icons show, so this must follow the switch.
    announcer_->Say(ConnectionStateText());
    update();
}

// Takes over the range to scan and starts consent afresh: the old bus name is cleared first, so it
// cannot linger when the new connection needs no consent, and a new WriteConsent replaces the
// previous one.
void VER36UvadariradAza::SetConnection(const ConnectionChoice& connection) {
    scanRange_ = connection.scanRange;
    sharedBus_.reset();
    if (connection.WriteNeedsConsent()) {
        sharedBus_ = connection.sharedBus;
    }
    writeConsent_ = WriteConsent(connection.WriteNeedsConsent());
}

// Fills %1 with the gateway's address and %2 with the bus name, each empty when unset. One arg()
// call takes both, so a percent sign in the address is not read as a placeholder.
QString VER36UvadariradAza::FoundDeviceText(unsigned textId) const {
    return LoadLangString(textId, m_strLangModule)
        .arg(ToQString(m_gatewayAddr ? AddressText(*m_gatewayAddr) : std::string()),
             ToQString(sharedBus_.value_or("")));
}

void VER36UvadariradAza::OnDisconnect() {
    if (m_hAdapter) {
        adapter_.CloseAdapter(m_hAdapter);
    }
    // The null handle makes OnDeviceChange() return early, and the empty address does the same for
    // OnWrite() and OnRead().
    m_hAdapter = nullptr;
    m_gatewayAddr.reset();
    m_stStateDongle->setPixmap(m_hIconFail);
    m_stStateGateway->setPixmap(m_hIconFail);
    GetDlgItem(IDC_DISCONNECT)->setEnabled(false);
    m_btnConnect->setEnabled(true);
    m_btnWrite->setEnabled(false);
    m_btnRead->setEnabled(false);
    announcer_->Say(ConnectionStateText());
}

void VER36UvadariradAza::closeEvent(QCloseEvent* event) {
    OnClose();
    QDialog::closeEvent(event);  // ends the dialog with Cancel
}

void VER36UvadariradAza::OnClose() {
    adapter_.CloseAdapter(m_hAdapter);
}

void VER36UvadariradAza::OnExit() {
    adapter_.CloseAdapter(m_hAdapter);
    OnOK();
}

// Tests for loss by opening the adapter again: the same handle means it is still there, while a
// null or different one counts as lost. With no connection held there is nothing to test.
void VER36UvadariradAza::OnDeviceChange() {
    if (!m_hAdapter) {
        return;
    }
    m_hAdapterCheck = adapter_.OpenAdapter();
    if (m_hAdapterCheck == m_hAdapter) {
        return;  // still attached
    }
    adapter_.CloseAdapter(m_hAdapter);
    m_hAdapter = nullptr;  // device changes while the box is open now return at the top
    // Ok ends the whole process here; another answer leaves the dialog running without an adapter.
    if (ShowBox(MessageBox::Icon::Warning, IDS_CONNECTION_LOST_TEXT, IDS_CONNECTION_LOST_TITLE) ==
        MessageBox::Answer::Ok) {
        std::exit(ExitAdapterLost);
    }
}

}  // namespace tmv14
