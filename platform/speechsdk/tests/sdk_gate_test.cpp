// Each SDK library opens sessions only after its own start call.
#include <speechsdk/msc.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Kept loaded once opened, as the programs keep them: the engine's resampler brings OpenMP, whose
// state lives as long as the process and would be cut loose if its library went.
struct Library {
  explicit Library(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
  ~Library() {
    if (handle != nullptr) dlclose(handle);
  }
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(dlsym(handle, name));
  }
  void* handle;
};

struct Gate {
  const char* path;
  const char* start;
  const char* finish;
  bool takes_user;  // the newer library's login takes user and password first
};

int Start(const Library& lib, const Gate& gate, const char* params) {
  if (gate.takes_user) return lib.Get<MSPLoginFn>(gate.start)(nullptr, nullptr, params);
  return lib.Get<QTTSInitFn>(gate.start)(params);
}

TEST(SdkGate, SessionsNeedTheStartCallWithAnAppId) {
  const Gate gates[] = {{MSC_NEW_PATH, "MSPLogin", "MSPLogout", true}, {MSC_OLD_PATH, "QTTSInit", "QTTSFini", false}};
  for (const auto& gate : gates) {
    Library lib(gate.path);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto begin = lib.Get<QTTSSessionBeginFn>("QTTSSessionBegin");
    auto end = lib.Get<QTTSSessionEndFn>("QTTSSessionEnd");
    int error = 0;
    EXPECT_EQ(begin("vcn=xiaoyan", &error), nullptr) << gate.path;
    EXPECT_EQ(error, MSC_ERROR_NOT_INIT) << gate.path;

    EXPECT_EQ(Start(lib, gate, "timeout=10000"), MSC_ERROR_NO_LICENSE) << gate.path;
    EXPECT_EQ(Start(lib, gate, " appid = e7b1d9c4,work_dir =   .  "), MSC_SUCCESS) << gate.path;
    const char* id = begin("vcn=xiaoyan", &error);
    EXPECT_EQ(error, MSC_SUCCESS) << gate.path;
    EXPECT_EQ(end(id, nullptr), MSC_SUCCESS);

    lib.Get<QTTSFiniFn>(gate.finish)();
    begin("vcn=xiaoyan", &error);
    EXPECT_EQ(error, MSC_ERROR_NOT_INIT) << gate.path;
  }
}

}  // namespace
