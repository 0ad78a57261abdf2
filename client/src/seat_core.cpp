/*
 * Turns what the threads report into window messages for the main frame, with one atomic flag
 * folding repeated front-desk news into a single pending message.
 */
#include "seat_core.h"

#include <win/message_loop.h>

#include "client_messages.h"

void FramePoster::SetFrame(HWND frame) {
  m_frame = frame;
  m_frontDeskPosted = false;
}

void FramePoster::OnFrontDeskMessage() {
  if (m_frontDeskPosted.exchange(true)) return;  // the frame has yet to take the news before
  const HWND frame = m_frame;
  // A failed post lowers the flag again, or all later news would count as already announced.
  if (!frame || !::PostMessageW(frame, WM_SEAT_FRONTDESK, 0, 0)) m_frontDeskPosted = false;
}

void FramePoster::OnSettings(const ClientSettings& settings) {
  ::PostMessageW(m_frame, WM_SEAT_SETTINGS, settings.chatAllowed ? 1 : 0, settings.callInterval);
}

void FramePoster::OnLinkState(bool connected) { ::PostMessageW(m_frame, WM_SEAT_LINK, connected ? 1 : 0, 0); }
