/*
 * Supplies the built-in broadcasts, play times and settings and writes them to the database.
 * InitSystemTables and InitTimeCast each collect their statements in a vector and run them in one
 * transaction, so a failure does not leave half a set. The casts and times have fixed ids, so a
 * repeated run puts the same rows back instead of adding more. The settings row is added only if
 * the table has none.
 */
#include <server/voice/voice_cast_store.h>

#include <server/db/extrapp_db.h>

#include <net/protocol/monitor_options.h>

#include "voice_sql.h"

#include <vector>

namespace merix {

namespace {

// The voiceids are fixed because kDefaultTimes refers to the timed themes, 31 to 40, by number.
struct DefaultCast {
  DWORD voiceid;
  DWORD voicetype;
  const wchar_t* theme;
  const wchar_t* content;
};

// Timed-broadcast themes first, then the common broadcasts, as they are written.
const DefaultCast kDefaultCasts[] = {
    {31, 0, L"欢迎",
     L"尊敬的顾客朋友，欢迎来到本网吧上网，如需服务请呼叫网管。如果对本网吧有什么意见或建议，请使用网吧留言板。祝您上网"
     L"愉快！"},
    {32, 0, L"禁止吸烟",
     L"亲爱的各位顾客朋友，为了你和他人的健康，请不要在网吧内吸烟，如有吸烟的顾客，请到网吧的吸烟区，谢谢您的合作，祝您"
     L"上网愉快！"},
    {33, 0, L"保管物品",
     L"温馨提示,尊敬的各位顾客朋友,"
     L"请把贵重物品保管好，如皮包，手机、钱包等贵重物品不要放在桌面，以免丢失，谢谢，祝您上网愉快！"},
    {34, 0, L"商品购买", L"各位网友，本网吧提供售卖各类饮料和香烟，如有需要，请移步到收银台或呼叫网管。"},
    {35, 0, L"用餐时间",
     L"亲爱的各位顾客朋友，现在是用餐时间，本网吧提供点餐服务，需要点餐的朋友，请与我们的工作人员联系，我们将竭诚为您服"
     L"务。"},
    {36, 0, L"充值服务", L"各位网友，如有需要充值游戏点卡、话费的顾客请到收银台，谢谢合作，祝您上网愉快！"},
    {37, 0, L"保持卫生",
     L"温馨提示，尊敬的各位顾客朋友，为了营造良好的上网环境，以及你的自身形象，请注意您的着装，不要脱鞋或乱扔垃圾，谢谢"
     L"您的合作，祝您上网愉快！"},
    {38, 0, L"请勿睡觉", L"温馨提示，尊爱自己形象,尊重他人感受,请勿在本网吧内睡觉,谢谢合作！"},
    {39, 0, L"证件检查",
     L"各位网友，上网必须出示本人身份证，如果你有朋友在你身边观看，请不要让他使用你的电脑，谢谢合作！"},
    {40, 0, L"通宵开始",
     L"尊敬的玩家你好，本网吧通宵时间到了，需要要转通宵的朋友请到服务台办理或与我们的服务员联系，谢谢，祝您上网愉快！"},
    {21, 1, L"请 网管 到服务台", L"请网管到服务台"},
    {22, 1, L"请 技术员 到服务台", L"请技术员到服务台"},
    {23, 1, L"请 店长 到服务台", L"请店长到服务台"},
    {24, 1, L"请 领班 到服务台", L"请领班到服务台"},
    {25, 1, L"请 主管 到服务台", L"请主管到服务台"},
    {26, 1, L"请 服务员 到服务台", L"请服务员到服务台"},
    {27, 1, L"请 保洁员 到服务台", L"请保洁员到服务台"},
    {28, 1, L"网络中断维护", L""},
    {29, 1, L"服务器重启", L""},
    {30, 1, L"网络恢复正常", L""},
};

// voiceid has to name one of the timed themes above. A theme may come several times a day: 32
// plays at 09:00, 17:00 and 21:00. Midnight is written as "24:00".
struct DefaultTime {
  DWORD id;
  DWORD voiceid;
  const wchar_t* time;
};

const DefaultTime kDefaultTimes[] = {
    {1, 31, L"08:00"},  {2, 32, L"09:00"},  {3, 33, L"10:00"},  {4, 34, L"11:00"},  {5, 35, L"12:00"},
    {6, 36, L"13:00"},  {7, 37, L"14:00"},  {8, 38, L"15:00"},  {9, 36, L"16:00"},  {10, 32, L"17:00"},
    {11, 35, L"18:00"}, {12, 34, L"19:00"}, {13, 39, L"20:00"}, {14, 32, L"21:00"}, {15, 33, L"22:00"},
    {16, 34, L"23:00"}, {17, 40, L"24:00"},
};

}  // namespace

// The settings live in one row under id 1. The 13 columns and the 13 bound values must keep the
// same order, since they are matched by position alone.
SqlStatement SysSetReplaceStatement(const MonitorOptions& row) {
  return {
      "REPLACE INTO main.tSysSet('id','nomalcastpre','timecastbg','txtcastpre','voicetype','arrowtalk',"
      "'needcastip','callinterval','calladmintip','evasiontip','volume','area','starttimecast')"
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?);",
      {SqlU32(1), SqlText(row.sounds.nomalcastpre), SqlText(row.sounds.timecastbg), SqlText(row.sounds.txtcastpre),
       SqlText(row.sounds.voicetype), SqlU32(row.arrowtalk), SqlU32(row.needcastip), SqlU32(row.callinterval),
       SqlU32(row.calladmintip), SqlU32(row.evasiontip), SqlU32(row.volume), SqlU32(row.area),
       SqlU32(row.starttimecast)}};
}

bool VoiceCastStore::InitSystemTables() {
  // Built-in casts get modifytime 0 and issystem 1. ThemeExists skips system rows, so their names
  // do not block a user's theme.
  std::vector<SqlStatement> statements;
  for (const DefaultCast& cast : kDefaultCasts)
    statements.push_back(
        {"REPLACE INTO main.tCast ('voiceid','theme', 'content','voicetype','modifytime', "
         "'issystem') VALUES (?,?, ?, ?, ?, ?);",
         {SqlU32(cast.voiceid), SqlText(cast.theme), SqlText(cast.content), SqlU32(cast.voicetype), SqlU32(0),
          SqlU32(1)}});
  // Settings that are already stored are kept when the built-in casts are written again.
  if (!SysSetExists()) {
    MonitorOptions row;
    row.sounds = {L"叮咚", L"神秘园之歌", L"叮咚", L"普通话-小燕"};
    row.arrowtalk = row.needcastip = row.calladmintip = row.evasiontip = row.area = row.starttimecast = true;
    row.callinterval = 30;
    row.volume = 100;
    statements.push_back(SysSetReplaceStatement(row));
  }
  return m_db.ExecInTransaction(statements) != 0;
}

// Rewrites time rows 1 to 17 and leaves other ids alone. The themes they point to come from
// InitSystemTables.
bool VoiceCastStore::InitTimeCast() {
  std::vector<SqlStatement> statements;
  for (const DefaultTime& time : kDefaultTimes)
    statements.push_back({"REPLACE INTO main.tTimeCast('id','voiceid','time')VALUES(?,?,?);",
                          {SqlU32(time.id), SqlU32(time.voiceid), SqlText(time.time)}});
  return m_db.ExecInTransaction(statements) != 0;
}

}  // namespace merix
