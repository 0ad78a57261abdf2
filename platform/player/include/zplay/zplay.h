// A small wave player: one object plays one file at a time on its own audio
// device. Every operation may be called from any thread.
#ifndef ZPLAY_ZPLAY_H
#define ZPLAY_ZPLAY_H

namespace zplay {

// Format value for OpenFile: detect the format from the file.
constexpr int sfAutodetect = 1000;

struct TStreamStatus {
  int fPlay;  // non-zero while the file is playing
};

struct TStreamTime {
  unsigned int ms;  // played so far
};

class ZPlay {
 public:
  // Non-zero on success; on failure GetError tells why.
  virtual int OpenFile(const char* path, int format) = 0;
  virtual const char* GetError() = 0;
  virtual int Play() = 0;
  virtual int Stop() = 0;
  virtual int Close() = 0;
  virtual void GetStatus(TStreamStatus* status) = 0;
  virtual void GetPosition(TStreamTime* time) = 0;
  // 0 (silent) to 100 (as recorded) for each channel.
  virtual int SetPlayerVolume(int left, int right) = 0;
  // Ends the object; it must not be used afterwards.
  virtual void Release() = 0;

 protected:
  virtual ~ZPlay() = default;
};

}  // namespace zplay

extern "C" zplay::ZPlay* CreateZPlay();

#endif
