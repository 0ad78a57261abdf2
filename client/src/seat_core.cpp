#include "seat_core.h"

#include <win/message_loop.h>

#include "client_messages.h"

void FramePoster::OnFrontDeskMessage() { ::PostMessageW(m_frame, WM_SEAT_FRONTDESK, 0, 0); }

void FramePoster::OnSettings(const ClientSettings& settings) {
  ::PostMessageW(m_frame, WM_SEAT_SETTINGS, settings.chatAllowed ? 1 : 0, settings.callInterval);
}

void FramePoster::OnLinkState(bool connected) { ::PostMessageW(m_frame, WM_SEAT_LINK, connected ? 1 : 0, 0); }
