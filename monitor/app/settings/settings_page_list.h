// The settings dialog's scrolling list of its four pages, which always sit on whole page steps:
// a scroll position between two steps shows the pages from the step above it.
#pragma once

#include "settings/settings_pages.h"

#include <ui/scroll_bar.h>
#include <ui/view.h>

#include <vector>

class UISysytemList : public UIView {
 public:
  static constexpr int kWidth = 315;

  UISysytemList(const UIRefPtr<UIView>& parent, int id, int x, int y, int height);

  // Clamped to 0 .. content - viewport.
  void ScrollTo(int offset);
  int GetScrollPosition() const { return m_scroll->GetPosition(); }

  void SetSounds(const CastSoundSet& sounds) { m_sounds->SetSounds(sounds); }
  CastSoundSet GetSounds() { return m_sounds->GetSounds(); }
  void SetClientSet(bool needcastip, bool arrowtalk, int callinterval) {
    m_seats->SetClientSet(needcastip, arrowtalk, callinterval);
  }
  void SetTips(bool evasiontip, bool calladmintip) { m_alerts->SetTips(evasiontip, calladmintip); }
  void SetVoice(int volume, bool area, bool starttimecast) { m_rest->SetVoice(volume, area, starttimecast); }

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  UIRefPtr<UIVScroll> m_scroll;
  UIRefPtr<SystemSet_CastView> m_sounds;
  UIRefPtr<SystemSet_ClientSetView> m_seats;
  UIRefPtr<SystemSet_TipSetView> m_alerts;
  UIRefPtr<SystemSet_VoiceSetView> m_rest;

 private:
  struct Entry {
    int height;
    UIView* page;
  };

  void AddEntry(UIView* page);
  void UpdateScrollRange();
  int ContentHeight() const;
  // Shows the pages the scroll position reaches, hides the others; calls the line drawer with the
  // top of each page shown.
  template <class Draw>
  void PlacePages(Draw&& line);

  std::vector<Entry> m_entries;
};
