// The navigation layout: the tabs and items read from the XML the console ships, which elements
// and attributes count, the order of the items, and the layouts that cannot be read.
#include <shell/navibar.h>
#include <shell/resources.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> ItemNames(const tagNaviTopClass& topClass) {
  std::vector<std::wstring> names;
  for (const tagNaviSubClass& item : topClass.items) names.push_back(item.name);
  return names;
}

TEST(Navibar, TheShippedLayoutHoldsTheThreePagesInOrder) {
  const std::string xml = FindFileResource(IDR_NAVIBAR);
  ASSERT_EQ(xml.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 with its byte-order mark";
  TiXmlDocument document;
  std::vector<tagNaviTopClass> classes;
  ASSERT_EQ(ReadNavibar(document, xml, classes), NavibarResult::Read);
  ASSERT_EQ(classes.size(), 3u);
  const wchar_t* names[] = {L"逃费监控", L"呼叫网管", L"广播播报"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(classes[i].id, i);
    EXPECT_EQ(classes[i].name, names[i]);
    EXPECT_EQ(classes[i].msgflag, 0);
    EXPECT_FALSE(classes[i].hidden);
  }
  EXPECT_EQ(ItemNames(classes[0]), std::vector<std::wstring>{L"逃费监控"});
  EXPECT_EQ(ItemNames(classes[1]), std::vector<std::wstring>{L"呼叫网管"});
  EXPECT_EQ(ItemNames(classes[2]), (std::vector<std::wstring>{L"自定广播", L"定时广播", L"常用广播", L"空机播报"}));
  for (const tagNaviSubClass& item : classes[2].items) {
    EXPECT_EQ(item.id, 2);
    EXPECT_EQ(item.type, 0);
    EXPECT_TRUE(item.visible);
    EXPECT_EQ(item.url, L"");
  }
}

// Every child element counts whatever its name; hide="1" hides a class, any other value (or none)
// leaves it a tab; an item is kept only with hide="0"; items go by pos; a missing number is -1.
TEST(Navibar, WhatCountsInALayout) {
  const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<zolmonitor>
  <navibar>
    <topclass id="5" name="甲" msgflag="1" hide="2">
      <subclass id="3" name="丙" type="1" msgflag="0" url="" pos="3" hide="0"/>
      <subclass id="1" name="子" type="1" msgflag="0" url="" pos="1" hide="0"/>
      <subclass id="9" name="藏" type="1" msgflag="0" url="" pos="0" hide="2"/>
      <other name="乙" pos="2" hide="0" url="http://x/y"/>
      <subclass name="无" pos="4"/>
    </topclass>
    <anything id="6" name="隐" msgflag="0" hide="1">
      <subclass id="1" name="子" pos="1" hide="0"/>
    </anything>
    <topclass name="空"/>
  </navibar>
  <toolbar/>
</zolmonitor>)";
  TiXmlDocument document;
  std::vector<tagNaviTopClass> classes;
  ASSERT_EQ(ReadNavibar(document, xml, classes), NavibarResult::Read);
  ASSERT_EQ(classes.size(), 3u);
  EXPECT_EQ(classes[0].id, 5);
  EXPECT_EQ(classes[0].msgflag, 1);
  EXPECT_FALSE(classes[0].hidden);
  EXPECT_EQ(ItemNames(classes[0]), (std::vector<std::wstring>{L"子", L"乙", L"丙"}));
  const tagNaviSubClass& other = classes[0].items[1];
  EXPECT_EQ(other.url, L"http://x/y");
  EXPECT_EQ(other.id, -1);
  EXPECT_EQ(other.type, -1);
  EXPECT_EQ(other.msgflag, -1);
  EXPECT_EQ(other.pos, 2.0f);
  EXPECT_EQ(classes[1].id, 6);
  EXPECT_TRUE(classes[1].hidden);
  EXPECT_EQ(classes[2].name, L"空");
  EXPECT_EQ(classes[2].id, -1);
  EXPECT_EQ(classes[2].msgflag, -1);
  EXPECT_FALSE(classes[2].hidden);
  EXPECT_TRUE(classes[2].items.empty());
}

TEST(Navibar, ALayoutThatCannotBeReadSaysWhy) {
  const struct {
    const char* xml;
    NavibarResult result;
    size_t classesLeft;  // of the one there before
  } cases[] = {
      {"<zolmonitor><navibar>", NavibarResult::NotParsed, 1},
      {"", NavibarResult::NotParsed, 1},
      {"<other><navibar><topclass id=\"1\"/></navibar></other>", NavibarResult::NoRoot, 1},
      {"<zolmonitor><toolbar/></zolmonitor>", NavibarResult::NoNavibar, 0},
      {"<zolmonitor><navibar/></zolmonitor>", NavibarResult::Read, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    TiXmlDocument document;
    std::vector<tagNaviTopClass> classes(1);
    EXPECT_EQ(ReadNavibar(document, c.xml, classes), c.result);
    EXPECT_EQ(classes.size(), c.classesLeft);
  }
}

}  // namespace
