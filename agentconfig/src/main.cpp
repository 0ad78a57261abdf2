/*
 * The program's single global application object, constructed during static initialization.
 */
#include "config_app.h"

agentconfig::CtolvaneconfigApp theApp;
