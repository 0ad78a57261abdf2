// The main view's navigation layout: the page tabs read from the XML resource with root
// "zolmonitor" and the element "navibar".
#pragma once

#include <string>
#include <vector>

class TiXmlDocument;

struct tagNaviSubClass {
  std::wstring name;
  int id = -1;
  int type = -1;
  float pos = -1;
  int msgflag = -1;
  bool visible = false;
  std::wstring url;
};

struct tagNaviTopClass {
  int id = -1;
  std::wstring name;
  int msgflag = -1;
  bool hidden = false;                 // hide="1": no tab and no record
  std::vector<tagNaviSubClass> items;  // visible items, ascending by pos
};

enum class NavibarResult { Read, NotParsed, NoRoot, NoNavibar };

// Parses the text into the document and reads every top class in document order.
NavibarResult ReadNavibar(TiXmlDocument& document, const std::string& utf8, std::vector<tagNaviTopClass>& classes);
