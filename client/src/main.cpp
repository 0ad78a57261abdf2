// tolvaneclient: the seat's tray program that calls the staff and chats with the front desk.
#include "client_app.h"

CtolvaneclientApp theApp;
