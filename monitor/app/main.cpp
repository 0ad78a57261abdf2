// The front-desk console. Its application object runs it; the framework's entry point starts it.
#include "shell/console_app.h"

Ctolvanemonitor915App theApp;
