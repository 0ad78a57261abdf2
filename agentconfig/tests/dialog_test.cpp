/*
 * Exercises the configuration dialog from outside through window messages, and judges it by its
 * control texts, the stored configuration and the requests a fake agent recorded. Stored values,
 * host addresses and timeouts are set before Open(), because the window thread takes them over as
 * the dialog starts. Clicks are posted, so their effects are awaited with WaitUntil,
 * TakeMessageBox or WaitRequests before anything is compared. The handler given to Open() scripts
 * the agent's side: its reply, or its silence, decides what the dialog shows next. TearDown closes
 * a dialog that the test has left open.
 */
#include "dialog_fixture.h"

#include "stored_password.h"

#include <algorithm>
#include <atomic>
#include <fstream>

namespace agentconfig {
namespace {

using agentconfig_testing::Bytes;
using agentconfig_testing::DialogTest;
using agentconfig_testing::FakeBillingInterface;
using agentconfig_testing::Reply;
using agentconfig_testing::Request;
using agentconfig_testing::WaitUntil;
using namespace std::chrono_literals;

// An agent whose database and server are connected.
Bytes ConnectedAgent(const Request& r) {
  // A state query is answered through the reply's command word, while other requests get their own
  // command back with a result beside it.
  if (r.command == CMD_DB_STATE) return Reply(RESULT_DB_CONNECTED);
  if (r.command == CMD_SERVER_STATE) return Reply(RESULT_SERVER_CONNECTED, std::nullopt, L"10.1.1.1");
  return Reply(r.command, RESULT_APPLIED);
}

TEST_F(DialogTest, StartShowsStoredSettingsAndTheAgentsState) {
  // SetUp stores only the local address, so the form values expected here are the ones the dialog
  // falls back to when nothing is stored.
  Open(&ConnectedAgent);
  EXPECT_EQ(Text(IDC_PRODUCT), L"万象2008");
  EXPECT_EQ(Text(IDC_DB_TYPE), L"Microsoft SQL");
  EXPECT_EQ(Text(IDC_AUTH_MODE), L"混合验证模式");
  EXPECT_EQ(Text(IDC_DB_ADDRESS), L"127.0.0.1");
  EXPECT_EQ(Text(IDC_DB_USER), L"sa");
  EXPECT_EQ(Text(IDC_DB_NAME), L"wx2008db");
  EXPECT_EQ(Text(IDC_DB_PASSWORD), L"woPuRd847");
  EXPECT_TRUE(Visible(IDC_DB_NAME));
  EXPECT_FALSE(Visible(IDC_ACCESS_FILE));
  EXPECT_EQ(Text(IDC_SERVER_ADDRESS), L"127.0.0.1");
  // The form is filled by the time Open() returns, but the agent's answers arrive later, so the
  // button text is awaited before the status texts are compared.
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_CONNECT) == L"断开"; }));
  EXPECT_EQ(Text(IDC_STATUS), L"连接数据库成功(wx2008db)");
  EXPECT_EQ(Text(IDC_SERVER_LABEL), L"连接Qelvo服务成功(10.1.1.1)");
  EXPECT_FALSE(Visible(IDC_SERVER_ADDRESS));
  // The order matters too: the server is asked about only after the database has been reported as
  // connected.
  EXPECT_EQ(Commands(), (std::vector<DWORD>{CMD_DB_STATE, CMD_SERVER_STATE}));
}

TEST_F(DialogTest, DisconnectedDatabaseAsksNoServerState) {
  // Without a handler the fixture echoes the state query with no result, which the dialog takes as
  // "not connected".
  Open();
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_STATUS) == L"连接数据库失败(wx2008db)"; }));
  EXPECT_EQ(Commands(), std::vector<DWORD>{CMD_DB_STATE});
  EXPECT_EQ(Text(IDC_CONNECT), L"连接");
}

// The state queries once ran on the window's thread with a 300-second wait, and closing waited
// for the worker without limit: now the dialog is there at once, says what it waits for, and
// closing cuts the wait short.
TEST_F(DialogTest, SilentAgentNeitherDelaysTheDialogNorItsClosing) {
  // An empty reply stands for an agent that receives the query and stays silent.
  Open([](const Request&) { return Bytes{}; });
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(m_dialog) != FALSE; }));
  // The query must have reached the agent first; otherwise the status check and the close could
  // run before there is a wait to interrupt.
  ASSERT_EQ(m_agent->WaitRequests(1).size(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return Text(IDC_STATUS) == kInterfaceNotRunning; }))
      << "the query is still in flight: " << WideToUtf8(Text(IDC_STATUS));
  // This test keeps the default reply wait, so a close that sat the wait out would take far longer
  // than the tenth allowed here.
  EXPECT_LT(Close(), std::chrono::milliseconds(kReplyWaitMs / 10)) << "closing does not wait for the query's answer";
}

// Without the billing interface nobody answers: the line said "网络超时" after the wait.
TEST_F(DialogTest, SilentAgentWithoutTheInterfaceSaysTheInterfaceIsDown) {
  // The limit goes into the environment before Open() starts the window thread, so that thread
  // already finds it when it sends its first query.
  WaitForAnswersAtMost(300ms);
  Open([](const Request&) { return Bytes{}; });
  Click(IDC_CONNECT);  // sent once the state query has given up
  // The first request is the state query from the start, the second the connect request of the
  // click.
  ASSERT_EQ(m_agent->WaitRequests(2).size(), 2u);
  EXPECT_EQ(TakeMessageBox(), L"网络超时");
  // The box reports the timeout of the request, but the status line names the cause: no process
  // with the billing interface's name is running.
  EXPECT_EQ(Text(IDC_STATUS), kInterfaceNotRunning);
}

// Adds the running process that Apply and Test require. It is a member, so it is started, and its
// name is visible to the system, before SetUp and the test body run. As m_home belongs to the base
// class, the folder for the program exists before the process starts and outlives it.
class RunningInterfaceTest : public DialogTest {
 protected:
  FakeBillingInterface m_interface{m_home.path()};
};

// A PC with only the loopback address has nowhere to send a request: the warning box once showed
// no text at all. Each request says why it was not sent, and the status line says it from the start,
// short enough for its line to keep the setting to set (cut, it had lost it).
TEST_F(RunningInterfaceTest, WithoutAnAddressOfItsOwnEveryRequestSaysWhyItWasNotSent) {
  // Clears the address SetUp has stored; with it in place the dialog would have an address to send
  // from, and the host's list would not decide the outcome.
  AfxSetConfigString(L"config", L"localip", L"");
  // Addresses are in network byte order, hence htonl. The list is handed to the dialog on its own
  // thread, so it is set before Open().
  m_hostAddresses = std::vector<DWORD>{htonl(INADDR_LOOPBACK)};
  Open();
  EXPECT_TRUE(WaitUntil([&] { return Text(IDC_STATUS) == kNoLocalAddressStatus; })) << WideToUtf8(Text(IDC_STATUS));
  for (int button : {IDC_CONNECT, IDC_TEST, IDC_APPLY}) {
    SCOPED_TRACE(button);
    Click(button);
    EXPECT_EQ(TakeMessageBox(), kNoLocalAddress);
    // The box closes before the handler has finished, so the button's return to the enabled state
    // is awaited.
    EXPECT_TRUE(WaitUntil([&] { return Enabled(button); }));
  }
  EXPECT_EQ(Text(IDC_STATUS), kNoLocalAddressStatus);
  // Not even the state query at the start was sent.
  EXPECT_TRUE(m_agent->Requests().empty());
}

TEST_F(RunningInterfaceTest, SilentAgentIsReportedAsTimeOut) {
  WaitForAnswersAtMost(300ms);
  Open([](const Request&) { return Bytes{}; });
  // The agent is as silent as in the test without the interface; only the running process turns
  // the final status into a timeout.
  EXPECT_TRUE(WaitUntil([&] { return Text(IDC_STATUS) == L"网络超时"; }));
}

// The seconds a status line "<waiting> 已等待N秒" gives; -1 for another text.
int SecondsWaited(const std::wstring& status, const std::wstring& waiting) {
  const std::wstring lead = waiting + L" 已等待";
  // Both ends are checked first, so only the number lies between them. std::stoi stops at the
  // closing character: "<waiting> 已等待4秒" gives 4.
  if (!status.starts_with(lead) || !status.ends_with(L"秒")) return -1;
  return std::stoi(status.substr(lead.size()));
}

// The wait for the agent was 3 s: an answer after 5 s was dropped and "网络超时" shown. Each
// request in flight says what it waits for and for how long.
TEST_F(RunningInterfaceTest, LateAnswersCountAndTheWaitIsShown) {
  struct Case {
    int button;
    std::wstring waiting;
  };
  // The first held request waits for release[0], the second for release[1]; held++ hands out the
  // index. State queries are answered before that line and take no slot.
  std::promise<void> release[2];
  std::atomic<int> held{0};
  Open([&](const Request& r) {
    if (r.command == CMD_DB_STATE) return Reply(RESULT_DB_CONNECTED);
    // The bare echo means the server is not connected, so the later click on IDC_CONNECT connects
    // instead of disconnecting.
    if (r.command == CMD_SERVER_STATE) return Reply(r.command);
    // The bound keeps the agent's thread from waiting forever when an assertion ends the test
    // before the release.
    release[held++].get_future().wait_for(30s);
    return r.command == CMD_APPLY_SETTINGS ? Reply(r.command, RESULT_APPLIED)
                                           : Reply(r.command, RESULT_SERVER_CONNECTED, L"10.0.0.9");
  });
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_STATUS) == L"连接数据库成功(wx2008db)"; }));
  // The order is fixed: a case's index in this array also picks the promise that releases its
  // request, so Apply has to be clicked first and connect second.
  const Case cases[] = {{IDC_APPLY, L"正在连接数据库...(wx2008db)"}, {IDC_CONNECT, L"正在连接Qelvo服务器..."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.waiting));
    Click(c.button);
    // Past the old limit and still waiting (the agent records the request once it answers).
    ASSERT_TRUE(WaitUntil([&] { return SecondsWaited(Text(IDC_STATUS), c.waiting) >= 4; }, 10s))
        << WideToUtf8(Text(IDC_STATUS));
    EXPECT_FALSE(Enabled(c.button));
    EXPECT_TRUE(Enabled(IDC_PRODUCT)) << "the form stays usable";
    release[&c - cases].set_value();
    ASSERT_TRUE(WaitUntil([&] { return Enabled(c.button); }));
    // The waiting text is temporary: after either request the line shows the database state again.
    EXPECT_EQ(Text(IDC_STATUS), L"连接数据库成功(wx2008db)");
  }
  EXPECT_EQ(Commands(), (std::vector<DWORD>{CMD_DB_STATE, CMD_SERVER_STATE, CMD_APPLY_SETTINGS, CMD_CONNECT_SERVER}));
  EXPECT_EQ(Text(IDC_CONNECT), L"断开");
  EXPECT_EQ(Stored(L"config", L"serverip"), L"10.0.0.9");
}

// A forged 0xB07 from another port once rewrote "serverip"; only the agent's answer counts.
TEST_F(DialogTest, ConnectStoresOnlyTheAgentsAnswer) {
  const int forger = agentconfig_testing::BoundLoopbackSocket();
  Open([&](const Request& r) {
    if (r.command != CMD_CONNECT_SERVER) return Reply(r.command);
    // Both forged answers leave before the handler returns the real one, so they are sent to the
    // dialog's port first. With two of them, a dialog that merely skipped one wrong datagram would
    // still fail.
    agentconfig_testing::SendTo(forger, r.fromPort, Reply(CMD_CONNECT_SERVER, RESULT_SERVER_CONNECTED, L"6.6.6.6"));
    agentconfig_testing::SendTo(forger, r.fromPort, Reply(CMD_CONNECT_SERVER, RESULT_SERVER_CONNECTED, L"7.7.7.7"));
    return Reply(CMD_CONNECT_SERVER, RESULT_SERVER_CONNECTED, L"10.0.0.5");
  });
  SetText(IDC_SERVER_ADDRESS, L"10.0.0.5");
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_CONNECT) == L"断开"; }));
  EXPECT_EQ(Stored(L"config", L"serverip"), L"10.0.0.5");
  EXPECT_EQ(Text(IDC_SERVER_LABEL), L"连接Qelvo服务成功(10.0.0.5)");
  // The connected address joins the list next to the one that was there from the start.
  EXPECT_EQ(Items(IDC_SERVER_ADDRESS), (std::vector<std::wstring>{L"10.0.0.5", L"127.0.0.1"}));
  const auto requests = m_agent->Requests();
  ASSERT_EQ(requests.back().command, CMD_CONNECT_SERVER);
  package sent(const_cast<BYTE*>(requests.back().bytes.data()), static_cast<DWORD>(requests.back().bytes.size()));
  wchar_t address[32];
  sent.ReadWStr32(address);
  // The request carries what was typed into the form, not the address from before.
  EXPECT_EQ(std::wstring(address), L"10.0.0.5");
  m_agent.reset();  // its thread sends from the forger's socket
  close(forger);
}

TEST_F(DialogTest, ForgedAnswerAloneStoresNothing) {
  // No real answer will come, so the request has to run into its time limit; 300 ms keeps that
  // short.
  WaitForAnswersAtMost(300ms);
  const int forger = agentconfig_testing::BoundLoopbackSocket();
  Open([&](const Request& r) {
    if (r.command != CMD_CONNECT_SERVER) return Reply(r.command);
    agentconfig_testing::SendTo(forger, r.fromPort, Reply(CMD_CONNECT_SERVER, RESULT_SERVER_CONNECTED, L"6.6.6.6"));
    return Bytes{};
  });
  Click(IDC_CONNECT);
  EXPECT_EQ(TakeMessageBox(), L"网络超时");
  // The forged address was neither stored nor shown as a connection, and the button can be used
  // for another try.
  EXPECT_EQ(Stored(L"config", L"serverip"), L"<absent>");
  EXPECT_EQ(Text(IDC_CONNECT), L"连接");
  EXPECT_TRUE(Enabled(IDC_CONNECT));
  m_agent.reset();  // its thread sends from the forger's socket
  close(forger);
}

TEST_F(DialogTest, DisconnectSendsItsRequestWhileConnected) {
  Open(&ConnectedAgent);
  // One button both connects and disconnects depending on the state, so the click has to wait
  // until the dialog knows it is connected.
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_CONNECT) == L"断开"; }));
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_CONNECT) == L"连接"; }));
  EXPECT_EQ(LastCommand(), CMD_DISCONNECT_SERVER);
  // The address field is hidden while a server is connected and comes back for the next attempt.
  EXPECT_TRUE(Visible(IDC_SERVER_ADDRESS));
}

// A prefix of a listed address was once taken for that address; any datagram was once a server,
// and the address in its body was listed whoever sent it.
TEST_F(DialogTest, DiscoveryListsServersThatAnnounceThemselvesAndForgetsSilentOnes) {
  AfxSetConfigString(L"config", L"serverip", L"127.0.0.10");
  // 1.5 s is long enough to see both entries and short enough to wait for the silent one to go.
  m_forgetServersAfter = 1500ms;
  Open();
  const int sender = agentconfig_testing::BoundLoopbackSocket(0, 0x7F000001);
  for (const std::string body : {"not an address", "10.9.9.9", "127.0.0.10", "127.0.0.1"})
    agentconfig_testing::SendTo(sender, m_discoveryPort, Bytes(body.begin(), body.end()));
  ASSERT_TRUE(WaitUntil([&] { return Count(IDC_SERVER_ADDRESS) == 2; }));
  EXPECT_EQ(Items(IDC_SERVER_ADDRESS), (std::vector<std::wstring>{L"127.0.0.1", L"127.0.0.10"}));
  // Silent, the server leaves the list; the stored address stays.
  EXPECT_TRUE(WaitUntil([&] { return Count(IDC_SERVER_ADDRESS) == 1; }));
  EXPECT_EQ(Items(IDC_SERVER_ADDRESS), std::vector<std::wstring>{L"127.0.0.10"});
  close(sender);
}

TEST_F(DialogTest, ServerAddressAcceptsAtMost31Characters) {
  Open();
  // The characters are typed with WM_CHAR because an edit limit applies to typing; text set by the
  // program may exceed it. 31 characters and a terminator fill the 32-character buffer into which
  // the connect test reads the address.
  for (wchar_t c : std::wstring(40, L'1')) SendMessageW(Item(IDC_SERVER_ADDRESS), WM_CHAR, c, 0);
  EXPECT_EQ(Text(IDC_SERVER_ADDRESS).size(), 31u);
  size_t total = 0;
  // The limits are summed because these five texts travel together in one request.
  for (int id : {IDC_DB_ADDRESS, IDC_DB_USER, IDC_DB_PASSWORD, IDC_DB_NAME, IDC_ACCESS_FILE})
    total += static_cast<size_t>(SendMessageW(Item(id), EM_GETLIMITTEXT, 0, 0));
  EXPECT_LE(total, 471u) << "the five texts of a test request fit its 1024 bytes";
}

TEST_F(DialogTest, WithoutTheBillingInterfaceApplyAndTestSendNothing) {
  Open();
  // The state query is sent without the interface as well. Once it is recorded, the list must not
  // grow any further.
  ASSERT_TRUE(WaitUntil([&] { return m_agent->Requests().size() == 1; }));
  Click(IDC_APPLY);
  EXPECT_EQ(TakeMessageBox(), L"计费接口未启动，请先启动!");
  Click(IDC_TEST);
  EXPECT_EQ(TakeMessageBox(), L"计费接口未启动，请先启动!");
  EXPECT_EQ(Commands(), std::vector<DWORD>{CMD_DB_STATE});
  // The check for the interface comes before storing, so a refused Apply leaves the configuration
  // as it was.
  EXPECT_EQ(Stored(L"dbbase", L"factory"), L"<absent>");
}

// The status line once named the database stored before this Apply.
TEST_F(RunningInterfaceTest, ApplyStoresTheFormAndNamesTheDatabaseBeingApplied) {
  // A stored name that differs from the typed one shows which of the two the status line uses.
  AfxSetConfigString(L"dbbase", L"name", L"olddb");
  std::promise<void> answer;
  auto answered = answer.get_future();
  Open([&](const Request& r) {
    if (r.command != CMD_APPLY_SETTINGS) return Reply(r.command);
    // Holding the answer back keeps the request in flight long enough to read the waiting text and
    // the disabled button.
    answered.wait_for(10s);
    return Reply(r.command, RESULT_APPLIED);
  });
  SetText(IDC_DB_NAME, L"newdb");
  SetText(IDC_DB_PASSWORD, L"pa55");
  Click(IDC_APPLY);
  // Only the start is compared, since the seconds waited follow the text and change while the test
  // looks.
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_STATUS).starts_with(L"正在连接数据库...(newdb)"); }))
      << WideToUtf8(Text(IDC_STATUS));
  EXPECT_FALSE(Enabled(IDC_APPLY));
  answer.set_value();
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_STATUS) == L"连接数据库成功(newdb)"; }));
  EXPECT_TRUE(Enabled(IDC_APPLY));
  EXPECT_EQ(LastCommand(), CMD_APPLY_SETTINGS);
  EXPECT_EQ(Stored(L"dbbase", L"name"), L"newdb");
  // 3 and 1 are the codes stored for the product and the authentication mode the form shows by
  // default.
  EXPECT_EQ(Stored(L"dbbase", L"factory"), L"3");
  EXPECT_EQ(Stored(L"dbbase", L"linkmode"), L"1");
  // The password is read back through ReadStoredPassword instead of being compared with the raw
  // stored value.
  EXPECT_EQ(ReadStoredPassword(Stored(L"dbbase", L"pwd")), L"pa55");
  EXPECT_EQ(Stored(L"config", L"assistport"), L"6698");
}

TEST_F(RunningInterfaceTest, ApplyFailureShowsTheAgentsError) {
  Open([](const Request& r) {
    // With an empty error text from the agent the dialog fills in its own "未知错误".
    return r.command == CMD_APPLY_SETTINGS ? Reply(r.command, RESULT_APPLY_FAILED, L"") : Reply(r.command);
  });
  Click(IDC_APPLY);
  EXPECT_EQ(TakeMessageBox(), L"连接数据库失败(wx2008db)\r\n错误:未知错误");
  EXPECT_EQ(Text(IDC_STATUS), L"连接数据库失败(wx2008db)");
}

TEST_F(RunningInterfaceTest, MixedAuthenticationWantsEveryField) {
  Open();
  ASSERT_TRUE(WaitUntil([&] { return m_agent->Requests().size() == 1; }));
  struct Case {
    int field;
    const wchar_t* message;
  };
  for (const Case& c : {Case{IDC_DB_ADDRESS, L"请输入数据库地址!"}, Case{IDC_DB_USER, L"请输入用户名!"},
                        Case{IDC_DB_PASSWORD, L"请输入密码!"}, Case{IDC_DB_NAME, L"请输入数据库名!"}}) {
    // Each field is put back after its turn, so exactly one is empty at each click and the message
    // can only refer to that one.
    const std::wstring kept = Text(c.field);
    SetText(c.field, L"");
    Click(IDC_APPLY);
    EXPECT_EQ(TakeMessageBox(), c.message);
    SetText(c.field, kept);
  }
  // The form is checked before sending: four refused clicks leave just the state query from the
  // start.
  EXPECT_EQ(Commands(), std::vector<DWORD>{CMD_DB_STATE});
}

TEST_F(RunningInterfaceTest, WindowsAuthenticationStoresNoPasswordAndProduct11Port3308) {
  Open();
  // Applies are counted because the last command alone could not tell the second Apply from the
  // first.
  auto applies = [&] {
    const auto commands = Commands();
    return std::count(commands.begin(), commands.end(), CMD_APPLY_SETTINGS);
  };
  Choose(IDC_PRODUCT, L"嘟嘟牛");
  Click(IDC_APPLY);
  ASSERT_TRUE(WaitUntil([&] { return applies() == 1; }));
  // The values are read as soon as the agent has recorded the request, so the test counts on them
  // being stored before it is sent.
  EXPECT_EQ(Stored(L"dbbase", L"factory"), L"11");
  EXPECT_EQ(Stored(L"dbbase", L"port"), L"3308");
  EXPECT_EQ(Stored(L"dbbase", L"type"), L"2");
  Choose(IDC_PRODUCT, L"万象2008");
  Choose(IDC_AUTH_MODE, L"Windows验证模式");
  // A recorded request does not mean that the dialog has handled the answer; until then the button
  // is disabled and a click would be lost.
  ASSERT_TRUE(WaitUntil([&] { return Enabled(IDC_APPLY); }));
  Click(IDC_APPLY);
  ASSERT_TRUE(WaitUntil([&] { return applies() == 2; }));
  EXPECT_EQ(Stored(L"dbbase", L"linkmode"), L"2");
  // The form still showed a password, but in this mode an empty one is stored, while the user name
  // is kept.
  EXPECT_EQ(ReadStoredPassword(Stored(L"dbbase", L"pwd")), L"");
  EXPECT_EQ(Stored(L"dbbase", L"user"), L"sa");
}

TEST_F(RunningInterfaceTest, TestSendsTheFormAndShowsTheAnswer) {
  Open([](const Request& r) {
    if (r.command != CMD_TEST_CONNECTION) return Reply(r.command);
    return Reply(r.command, 5, L"login failed");
  });
  // Lets the state query finish first, so that its result cannot overwrite the status line during
  // the test request.
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_STATUS) == L"连接数据库失败(wx2008db)"; }));
  Click(IDC_TEST);
  EXPECT_EQ(TakeMessageBox(), L"连接数据库失败(wx2008db)\r\n错误:login failed");
  EXPECT_EQ(Text(IDC_STATUS), L"连接数据库失败(wx2008db)");
  EXPECT_TRUE(Enabled(IDC_TEST));
  const std::vector<Request> requests = m_agent->Requests();
  ASSERT_FALSE(requests.empty());
  const Request sent = requests.back();
  ASSERT_EQ(sent.command, CMD_TEST_CONNECTION);
  package pkg(const_cast<BYTE*>(sent.bytes.data()), static_cast<DWORD>(sent.bytes.size()));
  // The reads follow the layout of the request: three numbers, then the texts, starting with
  // address, user and password. The first number is the product code that Apply stores as
  // "factory".
  EXPECT_EQ(pkg.ReadU32(), 3u);
  EXPECT_EQ(pkg.ReadU32(), 1u);
  EXPECT_EQ(pkg.ReadU32(), 1u);
  wchar_t text[1024];
  pkg.ReadWStr1023(text);
  EXPECT_EQ(std::wstring(text), L"127.0.0.1");
  pkg.ReadWStr1023(text);
  EXPECT_EQ(std::wstring(text), L"sa");
  pkg.ReadWStr1023(text);
  EXPECT_EQ(std::wstring(text), L"woPuRd847");
  EXPECT_EQ(Stored(L"dbbase", L"factory"), L"<absent>") << "a test stores nothing";
}

TEST_F(RunningInterfaceTest, TestOfAnAccessFileIsLabelledWithItsFile) {
  // These four values make the form start on a product that uses an Access file.
  AfxSetConfigString(L"dbbase", L"factory", L"12");
  AfxSetConfigString(L"dbbase", L"type", L"3");
  AfxSetConfigString(L"dbbase", L"linkmode", L"2");
  AfxSetConfigString(L"dbbase", L"accesspath", L"D:\\a\\bardb.mdb");
  Open();
  Click(IDC_TEST);
  // Only the last part of the path is shown: "D:\a\bardb.mdb" becomes "bardb.mdb".
  EXPECT_EQ(TakeMessageBox(), L"连接数据库成功(bardb.mdb)");
}

// Cancelling the file chooser once put the placeholder into the field, and Apply stored it.
TEST_F(RunningInterfaceTest, CancelledAccessPickerChangesNothing) {
  const std::filesystem::path chosen = m_home / "bardb.mdb";
  // The file has to exist for the second half of the test, where the picker is confirmed with its
  // path.
  std::ofstream(chosen).put('x');
  AfxSetConfigString(L"dbbase", L"factory", L"12");
  AfxSetConfigString(L"dbbase", L"type", L"3");
  AfxSetConfigString(L"dbbase", L"linkmode", L"2");
  AfxSetConfigString(L"dbbase", L"accesspath", L"/data/bardb.mdb");
  Open();
  EXPECT_TRUE(Visible(IDC_ACCESS_FILE));
  EXPECT_EQ(Text(IDC_ACCESS_FILE), L"/data/bardb.mdb");
  RECT field;
  GetWindowRect(Item(IDC_ACCESS_FILE), &field);
  // The click lands four pixels inside the field's corner. The message goes to the dialog, not to
  // the field, so the screen position is converted to the dialog's client coordinates.
  POINT inside{field.left + 4, field.top + 4};
  ScreenToClient(m_dialog, &inside);
  auto openPicker = [&] {
    // Posted, because the picker is modal: a sent message would not return until the picker was
    // closed. The null caption finds the picker by its window class, whatever its title.
    PostMessageW(m_dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    return WaitForDialogBox(nullptr);
  };
  HWND picker = openPicker();
  ASSERT_NE(picker, nullptr);
  SendMessageW(GetDlgItem(picker, IDCANCEL_BUTTON), BM_CLICK, 0, 0);
  // The first picker has to be gone, or the next search could find it again.
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(picker); }));
  EXPECT_EQ(Text(IDC_ACCESS_FILE), L"/data/bardb.mdb");
  Click(IDC_APPLY);
  ASSERT_TRUE(WaitUntil([&] { return LastCommand() == CMD_APPLY_SETTINGS; }));
  EXPECT_EQ(Stored(L"dbbase", L"accesspath"), L"/data/bardb.mdb");

  // Emptied so that the password seen at the end can only have been filled in by choosing the
  // file.
  SetText(IDC_DB_PASSWORD, L"");
  picker = openPicker();
  ASSERT_NE(picker, nullptr);
  SetDlgItemTextW(picker, IDC_FILE_NAME, chosen.wstring().c_str());
  SendMessageW(GetDlgItem(picker, IDOK_BUTTON), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_ACCESS_FILE) == chosen.wstring(); }));
  EXPECT_EQ(Text(IDC_DB_PASSWORD), L"RWnq5084m");
}

TEST_F(DialogTest, ProductChoiceDecidesTypesAndFields) {
  Open();
  struct Case {
    const wchar_t* product;
    const wchar_t* type;
    const wchar_t* user;
    const wchar_t* dbName;
    bool accessField;
  };
  const Case cases[] = {
      {L"嘟嘟牛", L"MySql", L"root", L"netbar", false},
      {L"易佳2011", L"Oracle", L"SYSTEM", L"BAR2008", false},
      {L"爱克吧", L"Access", L"ikmdb", L"", true},
      {L"Pubwin2015", L"Microsoft SQL", L"netcafe", L"local", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.product));
    // Choose() sends its notification instead of posting it, so the dependent fields are up to
    // date when it returns and need no wait.
    Choose(IDC_PRODUCT, c.product);
    EXPECT_EQ(Text(IDC_DB_TYPE), c.type);
    EXPECT_EQ(Text(IDC_DB_USER), c.user);
    EXPECT_EQ(Text(IDC_DB_NAME), c.dbName);
    EXPECT_EQ(Visible(IDC_ACCESS_FILE), c.accessField);
    EXPECT_EQ(Visible(IDC_ACCESS_FILE_LABEL), c.accessField);
    // The file field and the database name exclude each other: exactly one of them is visible for
    // each product.
    EXPECT_EQ(Visible(IDC_DB_NAME), !c.accessField);
  }
  Choose(IDC_PRODUCT, L"Pubwin2007");
  // Changing only the type replaces the user and empties the password, while the product stays
  // selected.
  Choose(IDC_DB_TYPE, L"MySql");
  EXPECT_EQ(Text(IDC_DB_USER), L"root");
  EXPECT_EQ(Text(IDC_DB_NAME), L"local");
  EXPECT_EQ(Text(IDC_DB_PASSWORD), L"");
  Choose(IDC_PRODUCT, L"万象2008");
  EXPECT_EQ(Text(IDC_DB_PASSWORD), L"woPuRd847") << "the stored product with its stored type shows the stored values";
}

TEST_F(DialogTest, StoredProductWithoutEntryLeavesTheListUnselected) {
  AfxSetConfigString(L"dbbase", L"factory", L"8");
  Open();
  // An unknown product code selects nothing instead of a wrong entry, and the database type still
  // has a usable value.
  EXPECT_EQ(SendMessageW(Item(IDC_PRODUCT), CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(Text(IDC_DB_TYPE), L"Microsoft SQL");
}

TEST_F(DialogTest, AddressBalloonShowsNearTheLocalAddressOnly) {
  Open();
  RECT field;
  GetWindowRect(Item(IDC_DB_ADDRESS), &field);
  // Five pixels to the left is outside the field, so being near it is enough for the balloon.
  POINT near{field.left - 5, field.top};
  ScreenToClient(m_dialog, &near);
  // Sent, not posted: the dialog has handled the move before the balloon is queried.
  SendMessageW(m_dialog, WM_MOUSEMOVE, 0, MAKELPARAM(near.x, near.y));
  std::wstring title, text;
  ASSERT_TRUE(win::GetShownBalloonTip(Item(IDC_DB_ADDRESS), &title, &text));
  EXPECT_EQ(title, L"提示");
  EXPECT_EQ(text, L"127.0.0.1验证失败时，试试 . 和 LocalHost");
  SendMessageW(m_dialog, WM_MOUSEMOVE, 0, MAKELPARAM(near.x, near.y + 200));
  EXPECT_FALSE(win::GetShownBalloonTip(Item(IDC_DB_ADDRESS), nullptr, nullptr));
  SetText(IDC_DB_ADDRESS, L"10.0.0.1");
  // The same position as the first time, but now the field holds another address, so no balloon
  // appears.
  SendMessageW(m_dialog, WM_MOUSEMOVE, 0, MAKELPARAM(near.x, near.y));
  EXPECT_FALSE(win::GetShownBalloonTip(Item(IDC_DB_ADDRESS), nullptr, nullptr));
}

TEST_F(DialogTest, SystemMenuOffersTheAboutBox) {
  Open();
  // FALSE asks for the window's own copy of the menu, which holds the entries the dialog has
  // added.
  const auto items = win::GetMenuItems(GetSystemMenu(m_dialog, FALSE));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].id, IDM_ABOUTBOX);
  EXPECT_EQ(items[1].text, kAboutMenuText);
  // Posted because the about box is modal and would keep a sent message from returning.
  PostMessageW(m_dialog, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  HWND about = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    about = FindWindowW(nullptr, L"关于 计费代理配置程序");
    return about && IsWindowVisible(about);
  }));
  SendMessageW(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
}

}  // namespace
}  // namespace agentconfig
