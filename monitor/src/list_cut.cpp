#include <monitor/list_cut.h>

#include <merix/log.h>

void LogListCut(DWORD command, DWORD kept, DWORD announced) {
  AfxLogWrite(AfxGetProgramLog(), L"UIMainView::OnNetMsg->list 0x%X announces %u rows: %u kept, the rest dropped.",
              command, announced, kept);
}
