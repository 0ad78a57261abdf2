/*
 * Turns the navigation XML into a list of top classes with their visible sub items. ReadNavibar
 * parses the text into the caller's document, steps down to the layout element and copies the
 * attributes through two small helpers. An absent attribute never stops the reading: it becomes -1
 * or an empty string.
 */
#include "shell/navibar.h"

#include <win/unicode.h>

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Text that is no number gives 0 from atoi, not the -1 of a missing attribute.
int NumberAttribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? std::atoi(value) : -1;
}

std::wstring TextAttribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? Utf8ToWide(value) : std::wstring();
}

}  // namespace

NavibarResult ReadNavibar(TiXmlDocument& document, const std::string& utf8, std::vector<tagNaviTopClass>& classes) {
  document.Clear();
  document.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error()) return NavibarResult::NotParsed;
  TiXmlElement* root = document.FirstChildElement("zolmonitor");
  if (!root) return NavibarResult::NoRoot;
  // The old classes survive a failed parse or a missing root, but are gone when only the layout
  // element is missing.
  classes.clear();
  TiXmlElement* navibar = root->FirstChildElement("navibar");
  if (!navibar) return NavibarResult::NoNavibar;
  for (TiXmlElement* top = navibar->FirstChildElement(); top; top = top->NextSiblingElement()) {
    tagNaviTopClass topClass;
    topClass.id = NumberAttribute(*top, "id");
    topClass.name = TextAttribute(*top, "name");
    topClass.msgflag = NumberAttribute(*top, "msgflag");
    topClass.hidden = NumberAttribute(*top, "hide") == 1;
    for (TiXmlElement* sub = top->FirstChildElement(); sub; sub = sub->NextSiblingElement()) {
      tagNaviSubClass item;
      item.id = NumberAttribute(*sub, "id");
      item.name = TextAttribute(*sub, "name");
      item.type = NumberAttribute(*sub, "type");
      item.pos = static_cast<float>(NumberAttribute(*sub, "pos"));
      item.msgflag = NumberAttribute(*sub, "msgflag");
      // Needs an explicit 0: without the attribute the value is -1 and the item is left out.
      item.visible = NumberAttribute(*sub, "hide") == 0;
      item.url = TextAttribute(*sub, "url");
      if (item.visible) topClass.items.push_back(std::move(item));
    }
    // Items with equal pos keep document order; those without one, at -1, come before 0.
    std::stable_sort(topClass.items.begin(), topClass.items.end(),
                     [](const tagNaviSubClass& a, const tagNaviSubClass& b) { return a.pos < b.pos; });
    classes.push_back(std::move(topClass));
  }
  return NavibarResult::Read;
}
