// The core library's TCP server module: it accepts connections on a port, cuts each byte stream
// into packages and hands every whole package to its callback together with a reply buffer,
// then sends the reply the callback wrote.
#pragma once

#include <cstddef>

#include <win/types.h>

namespace merix {

class INetModule;

// Called by the module on its own threads. The calls of one connection come one after another,
// in order; different connections are served on several threads at once.
class INetCallback {
 public:
  virtual ~INetCallback() = default;
  // The module listens.
  virtual void OnStarted() {}
  // A connection was accepted.
  virtual int OnAccept(INetModule* module, SOCKET connection) { return 0; }
  // A reply went out on the connection.
  virtual int OnSent(INetModule* module, SOCKET connection) { return 0; }
  // One whole package (its header's length in bytes). reply is a buffer of PACKAGE_BUFFER_SIZE
  // bytes; after the call the module sends the reply header's length in bytes, when that is at
  // least a header and the magic is set (a callback that writes nothing sends nothing).
  virtual int OnReceive(INetModule* module, SOCKET connection, BYTE* request, BYTE* reply) = 0;
  // The connection ended; called once per connection, after its last OnReceive.
  virtual void OnClose(INetModule* module, SOCKET connection) = 0;
};

class INetModule {
 public:
  // Stops the module if needed and frees it.
  virtual void Release() = 0;
  // Listens on the port at the IPv4 address (network byte order, 0 = every address);
  // port 0 takes a free port (see GetListenPort). 0 when listening, else an error number.
  virtual int Start(WORD port, DWORD ipv4) = 0;
  // Closes every connection (each gets its OnClose); when it returns, no callback runs and none
  // will. Never call it from a callback.
  virtual void Stop() = 0;
  // Before Start.
  virtual void SetCallback(INetCallback* callback) = 0;
  // The socket value (equal to the connection identifier) and the peer's IPv4 (network byte
  // order) of a live connection.
  virtual bool GetConnInfo(SOCKET connection, SOCKET* socket, DWORD* ipv4) = 0;
  // Queues bytes for a connection; safe from any thread, writes of one connection keep their order.
  virtual bool Send(SOCKET connection, const void* bytes, DWORD length) = 0;
  // Ends a connection from any thread (its OnClose follows).
  virtual bool Close(SOCKET connection) = 0;
  // The port listened on, 0 before Start.
  virtual WORD GetListenPort() = 0;
  // Addresses (network byte order) whose new connections never wait behind a crowd's in the
  // kernel's queues, not even in the moment before the crowd is told apart: the console's. The
  // first 32 count; each call replaces the addresses before. Safe from any thread, before Start too.
  virtual void SetKnownAddresses(const DWORD* ipv4, size_t count) = 0;

 protected:
  virtual ~INetModule() = default;
};

}  // namespace merix

// A new server module; connection identifiers are never reused while it lives.
bool AfxCreateINetModule(merix::INetModule** module);
// The threads a server module serves its connections on (its listener's own thread aside).
size_t AfxNetModuleThreadCount();
