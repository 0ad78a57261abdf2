// The entry point of a framework program: runs the program's application object.
#include <mfc/app.h>

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
